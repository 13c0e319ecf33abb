/*
 * Gives a host the settings calls on the default platform, with a status of their own, and turns a
 * failed rewrite into text.
 */
#include "settings/settings_file.h"

#include <string>

#include "settings/settings.h"

namespace vqrvfy {

SettingsRecord ReadSettingsFile() {
  SettingsRecord record;
  FileStatus shared;
  // The status is dropped; a failed read shows only as blanks.
  ReadSettings(Platform::Default(), &shared, &record);
  return record;
}

Error WriteSettingsFile(const SettingsRecord& record, AtLink at_link) {
  FileStatus shared;
  FileStatus s = WriteSettings(Platform::Default(), &shared, record, at_link);
  if (s.ok()) return std::nullopt;
  if (s.os_error() != 0) return Platform::Default()->ErrorText(s.os_error());
  return "file status " + std::string(s.text());
}

}  // namespace vqrvfy
