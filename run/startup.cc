// Start-up: resets the run, fixes the run date, reads the settings, builds
// the paths and makes sure the upload folder exists.
#include <cstring>
#include <string>

#include "common/chars/ascii.h"
#include "display/messages.h"
#include "recfile/replacement.h"
#include "run/folder_lock.h"
#include "run/run.h"
#include "settings/settings.h"

namespace vqrvfy {

Outcome Run::StartUp() {
  kept_.transfer_file.marked_open = false;
  kept_.result_file.marked_open = false;
  host_.set_log_count(0);
  FixRunDate();
  if (Outcome failed = LockFolder()) return failed;

  ReadSettings(services_.platform, &kept_.status, &kept_.settings_record,
               &state_.settings_file_size);
  std::memcpy(kept_.file_types_dialog.data_chars(),
              kept_.settings_record.data() + settings::kFileTypeDescriptions.offset,
              settings::kFileTypeDescriptions.width);
  host_.set_result(' ');
  char* title = reinterpret_cast<char*>(kept_.transfer_dialog.block.data() +
                                        panel_block::kTitle.offset);
  std::memcpy(title, "File Verification\0  ", panel_block::kTitle.width);
  PickFileTypeDescription();

  if (Outcome failed = BuildPaths()) return failed;
  if (WritesInFolder()) {
    if (Outcome failed = RefuseRunFileAsData()) return failed;
    RemoveLeftovers();
  }
  return std::nullopt;
}

void Run::FixRunDate() {
  Date d = services_.platform->Today();
  int yy = d.year % 100;
  // The date arrives as YYMMDD; years 96-99 are 1996-1999, 00-95 2000-2095.
  int year = (yy > 95 ? 1900 : 2000) + yy;
  FormatDigits(uint64_t(year), state_.run_date.data(), 4);
  FormatDigits(uint64_t(d.month), state_.run_date.data() + 4, 2);
  FormatDigits(uint64_t(d.day), state_.run_date.data() + 6, 2);
}

void Run::PickFileTypeDescription() {
  // The digit's low four bits pick one of six descriptions; other digits
  // have none, and leave blanks.
  int d = host_.file_type() & 0x0F;
  auto& description = state_.file_type_description;
  description.fill(' ');
  if (d >= 1 && d <= int(settings::kDescriptionCount)) {
    std::memcpy(description.data(),
                kept_.file_types_dialog.data_chars() +
                    settings::kDescriptionWidth * size_t(d - 1),
                settings::kDescriptionWidth);
  }
  description[settings::kDescriptionWidth] = '\0';
}

// Only a transfer run of file type 1 writes in the folder.
bool Run::WritesInFolder() const {
  return host_.file_type() == '1' && host_.mode() == '1';
}

Outcome Run::LockFolder() {
  if (!WritesInFolder()) return std::nullopt;
  IoResult r = LockFolderForRun(services_.platform, &state_.lock);
  if (r.ok()) return std::nullopt;
  if (r.code == IoCode::kBusy) return message::FolderInUse();
  return message::FolderLockFailed(services_.platform->ErrorText(r.error));
}

// Reads the current directory into its field: upper-cased where the file
// system ignores case, cut to 100 characters, blanks from 100 on. Returns
// the directory's full length, or npos when it cannot be read.
size_t Run::ReadCurrentDirectory() {
  std::string dir;
  if (!services_.platform->CurrentDirectory(&dir)) return std::string::npos;
  auto& field = state_.current_directory;
  field.fill(' ');
  size_t n = dir.size() < kPathFieldWidth ? dir.size() : kPathFieldWidth;
  std::memcpy(field.data(), dir.data(), n);
  if (n < kPathFieldWidth) field[n] = '\0';
  if (services_.platform->UppercaseDirectory()) MakeAsciiUpper(field);
  return dir.size();
}

// The upload folder, the FEIN table's name and the search pattern, from the
// current directory; the upload folder is created where it is missing.
Outcome Run::BuildPaths() {
  // A path cut by its field would name another file: refuse instead.
  size_t length = ReadCurrentDirectory();
  if (length == std::string::npos) return message::DirectoryUnreadable();
  if (length > kMaxDirectoryLength) {
    return message::DirectoryTooLong(kMaxDirectoryLength, length);
  }
  const char sep[2] = {services_.platform->PathSeparator(), '\0'};
  std::string_view dir = TextOf(state_.current_directory);
  FieldBuilder(state_.upload_folder.data(), kPathFieldWidth)
      .Add(dir).Add(sep).Add(kUploadFolderName).Nul();
  FieldBuilder(state_.fein_table_name.data(), kPathFieldWidth)
      .Add(dir).Add(sep).Add(kFeinTableFileName).Nul();

  std::string upload(TextOf(state_.upload_folder));
  services_.platform->CreateDir(upload);
  FieldBuilder(state_.search_pattern.data(), kDirectoryFieldWidth)
      .Add(upload).Add(sep).Add("*.*").Nul();
  if (!services_.platform->FindFirst(std::string(TextOf(state_.search_pattern)))) {
    return message::UploadFolderNotCreated();
  }
  return std::nullopt;
}

// A run killed mid-write leaves its temporaries; the folder is ours now.
void Run::RemoveLeftovers() {
  Platform* p = services_.platform;
  RemoveLeftoverTemporaries(p, "", {settings::kFileName, kFeinTableFileName});
  RemoveLeftoverTemporaries(p, std::string(TextOf(state_.upload_folder)),
                            {kUploadFileName});
}

}  // namespace vqrvfy
