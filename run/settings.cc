/*
 * Moves the one-record settings file between disk and a caller's buffer. Each call builds its own
 * short-lived record file, copies the whole record through that file's record area, and reports
 * through the shared status.
 */
#include "run/settings.h"

#include <cstring>

namespace vqrvfy {
namespace {

class SettingsFile : public RecordFile {
 public:
  SettingsFile(Platform* platform, FileStatus* shared)
      : RecordFile(platform, shared, settings::kSize, Organisation::kFixed,
                   sizeof settings::kNameField - 1, /*name_needs_nul=*/false) {
    // Exactly 13 characters and no NUL, which is why the constructor says the name needs none.
    std::memcpy(name(), settings::kNameField, name_width());
  }
};

}  // namespace

FileStatus ReadSettings(Platform* platform, FileStatus* shared,
                        SettingsRecord* record) {
  record->fill(' ');
  SettingsFile file(platform, shared);
  if (!file.OpenInput().ok()) return *shared;
  // A cut record is not taken: its tail would be garbage.
  if (file.Read().ok()) std::memcpy(record->data(), file.record(), record->size());
  // Saved because Close replaces the shared status: after a cut record and a good close, the
  // caller must still get the read's failure.
  FileStatus read = *shared;
  file.Close();
  return read.ok() ? *shared : read;
}

FileStatus WriteSettings(Platform* platform, FileStatus* shared,
                         const SettingsRecord& record) {
  SettingsFile file(platform, shared);
  if (!file.OpenOutput(OutputMode::kReplaceOnClose).ok()) return *shared;
  std::memcpy(file.record(), record.data(), record.size());
  FileStatus write = file.Write();
  // Closed even after a failed write; the close status counts too, since the replacement happens
  // at close.
  FileStatus close = file.Close();
  return write.ok() ? close : write;
}

}  // namespace vqrvfy
