/*
 * Reads and rewrites the settings file as a single fixed-length record, through a record file that
 * knows its name and size. Both functions leave each operation's outcome in the caller's shared
 * status and close the file once it has been opened.
 */
#include "settings/settings.h"

#include <cstring>

namespace vqrvfy {
namespace {

class SettingsFile : public RecordFile {
 public:
  SettingsFile(Platform* platform, FileStatus* shared)
      : RecordFile(platform, shared, settings::kSize, Organisation::kFixed,
                   sizeof settings::kNameField - 1, /*name_needs_nul=*/false,
                   NameMarker::kStripped) {
    // The name is copied without the literal's NUL, which the width given above leaves out.
    std::memcpy(name(), settings::kNameField, name_width());
  }
};

}  // namespace

FileStatus ReadSettings(Platform* platform, FileStatus* shared,
                        SettingsRecord* record,
                        std::optional<uint64_t>* file_size) {
  record->fill(' ');
  if (file_size != nullptr) {
    FileInfo info;
    bool seen = platform->Inspect(settings::kFileName, true, &info).ok();
    *file_size = seen && info.regular ? std::optional<uint64_t>(info.size) : std::nullopt;
  }
  SettingsFile file(platform, shared);
  if (!file.OpenInput().ok()) return *shared;
  // A cut record is not taken: its tail would be garbage.
  if (file.Read().ok()) std::memcpy(record->data(), file.record(), record->size());
  // Close may change the shared status, so the read's result is saved first. A failed read is
  // returned in preference to the close's result.
  FileStatus read = *shared;
  file.Close();
  return read.ok() ? *shared : read;
}

FileStatus WriteSettings(Platform* platform, FileStatus* shared,
                         const SettingsRecord& record, AtLink at_link) {
  SettingsFile file(platform, shared);
  ReplaceOptions options;
  options.sync = true;
  options.at_link_target = at_link == AtLink::kRewriteItsTarget;
  options.keep_attributes = true;
  options.in_place_fallback = true;
  if (!file.OpenOutput(options).ok()) return *shared;
  std::memcpy(file.record(), record.data(), record.size());
  FileStatus write = file.Write();
  FileStatus commit = file.Commit();
  file.Close();
  // The write came first, so its failure is the one reported, whatever the commit returned.
  return write.ok() ? commit : write;
}

}  // namespace vqrvfy
