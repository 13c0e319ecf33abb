// StartUp: resets the run, fixes the run date, reads the settings, builds
// the paths and makes sure the upload folder exists.
#include <cstring>
#include <string>

#include "display/dialogs.h"
#include "recfile/replacement.h"
#include "run/folder_lock.h"
#include "run/module.h"

namespace vqrvfy {
namespace {

void FixRunDate(Module& m) {
  Date d = m.services.platform->Today();
  int yy = d.year % 100;
  // The date arrives as YYMMDD; years 96-99 are 1996-1999, 00-95 2000-2095.
  int year = (yy > 95 ? 1900 : 2000) + yy;
  FormatDigits(uint64_t(year), m.run_date.data(), 4);
  FormatDigits(uint64_t(d.month), m.run_date.data() + 4, 2);
  FormatDigits(uint64_t(d.day), m.run_date.data() + 6, 2);
}

void PickFileTypeDescription(Module& m) {
  // The digit's low four bits pick one of six descriptions; other digits
  // have none, and leave blanks.
  int d = m.file_type() & 0x0F;
  m.file_type_description.fill(' ');
  if (d >= 1 && d <= int(settings::kDescriptionCount)) {
    std::memcpy(m.file_type_description.data(),
                m.file_types_dialog.data_chars() +
                    settings::kDescriptionWidth * size_t(d - 1),
                settings::kDescriptionWidth);
  }
  m.file_type_description[settings::kDescriptionWidth] = '\0';
}

// Reads the current directory into its field: upper-cased where the file
// system ignores case, cut to 100 characters, blanks from 100 on. Returns
// the directory's full length, or npos when it cannot be read.
size_t ReadCurrentDirectory(Module& m) {
  std::string dir;
  if (!m.services.platform->CurrentDirectory(&dir)) return std::string::npos;
  auto& field = m.current_directory;
  field.fill(' ');
  size_t n = dir.size() < kPathFieldWidth ? dir.size() : kPathFieldWidth;
  std::memcpy(field.data(), dir.data(), n);
  if (n < kPathFieldWidth) field[n] = '\0';
  if (m.services.platform->UppercaseDirectory()) {
    for (char& c : field) {
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
  }
  return dir.size();
}

// Only a transfer run of file type 1 writes in the folder.
bool WritesInFolder(Module& m) {
  return m.file_type() == '1' && m.mode() == '1';
}

// A run killed mid-write leaves its temporaries; the folder is ours now.
void RemoveLeftovers(Module& m) {
  Platform* p = m.services.platform;
  RemoveLeftoverTemporaries(p, "", {settings::kFileName, kFeinTableFileName});
  RemoveLeftoverTemporaries(p, std::string(TextOf(m.upload_folder)), {kUploadFileName});
}

}  // namespace

Flow StartUp(Module& m) {
  m.transfer_file.marked_open = false;
  m.result_file.marked_open = false;
  m.record_count = 0;
  m.trailer_record_count.fill('0');
  StoreU16(m.tc_field(tc::kLogCount), 0);
  m.header_inserted = false;
  m.trailer_seen = false;
  FixRunDate(m);

  if (WritesInFolder(m)) {
    IoResult r = LockFolderForRun(m.services.platform, &m.run_lock);
    if (!r.ok()) {
      if (r.code == IoCode::kBusy) {
        message::FolderInUse(m);
      } else {
        message::FolderLockFailed(m, OsErrorText(r.error));
      }
      return AbortRun(m);
    }
  }

  ReadSettings(m.services.platform, &m.status, &m.settings_record,
               &m.settings_file_size);
  std::memcpy(m.file_types_dialog.data_chars(),
              m.settings(settings::kFileTypeDescriptions),
              settings::kFileTypeDescriptions.width);

  m.set_result(' ');
  char* title = reinterpret_cast<char*>(m.transfer_dialog.block.data() +
                                        panel_block::kTitle.offset);
  std::memcpy(title, "File Verification\0  ", panel_block::kTitle.width);
  PickFileTypeDescription(m);

  // A path cut by its field would name another file: refuse instead.
  size_t length = ReadCurrentDirectory(m);
  if (length == std::string::npos) {
    message::DirectoryUnreadable(m);
    return AbortRun(m);
  }
  if (length > kMaxDirectoryLength) {
    message::DirectoryTooLong(m, kMaxDirectoryLength, length);
    return AbortRun(m);
  }

  const char sep[2] = {m.services.platform->PathSeparator(), '\0'};
  std::string_view dir = TextOf(m.current_directory);
  FieldBuilder(m.upload_folder.data(), kPathFieldWidth)
      .Add(dir).Add(sep).Add(kUploadFolderName).Nul();
  FieldBuilder(m.fein_table_name.data(), kPathFieldWidth)
      .Add(dir).Add(sep).Add(kFeinTableFileName).Nul();

  std::string upload(TextOf(m.upload_folder));
  m.services.platform->CreateDir(upload);
  FieldBuilder(m.search_pattern.data(), kDirectoryFieldWidth)
      .Add(upload).Add(sep).Add("*.*").Nul();
  if (!m.services.platform->FindFirst(std::string(TextOf(m.search_pattern)))) {
    message::UploadFolderNotCreated(m);
    return AbortRun(m);
  }
  if (WritesInFolder(m)) RemoveLeftovers(m);
  return Flow::kGoOn;
}

}  // namespace vqrvfy
