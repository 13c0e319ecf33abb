// The provider FEIN check: fetch, search, keep.
#include "fein/fein_check.h"

#include <cstring>
#include <iterator>
#include <string>

#include "common/chars/ascii.h"
#include "display/messages.h"
#include "layout/fein_record.h"
#include "layout/paths.h"
#include "settings/settings.h"

namespace vqrvfy {
namespace {

constexpr char kRemoteName[] = "'QDA.PZELKVQR.CLNC'";
constexpr char kFetchTitle[] = "Fetching the FEIN table";
constexpr size_t kErrorBufferSize = 500;

struct StampedValue {
  Field field;
  const char* what;
};

constexpr StampedValue kSettingsValues[] = {
    {settings::kProviderFtpId, "Provider FTP ID"},
    {settings::kHeaderCode, "Header Code"},
    {settings::kHeaderText1, "Header Text 1"},
    {settings::kHeaderText2, "Header Text 2"}};
constexpr StampedValue kTableValues[] = {{fein_record::kFein, "Provider FEIN"},
                                         {fein_record::kSuffix, "FEIN Suffix"}};

// The first value that holds a control byte, which would split the records
// it is stamped into.
template <size_t N>
Outcome CheckStampedValues(const char* data, const StampedValue (&values)[N],
                           FailedFile where) {
  for (const StampedValue& v : values) {
    const char* value = data + v.field.offset;
    size_t at = FindControlByte(value, v.field.width);
    if (at == std::string_view::npos) continue;
    return message::ControlByteInValue(v.what, where, at + 1,
                                       static_cast<unsigned char>(value[at]));
  }
  return std::nullopt;
}

std::string_view ProviderFtpId(const SettingsRecord& s) {
  return {s.data() + settings::kProviderFtpId.offset, settings::kProviderFtpId.width};
}

// A table line without an ID or a FEIN is no provider (so a blank ID, which
// could only match such a line, names nobody): taking one would stamp
// every record with blanks.
bool IsProvider(const SettingsRecord& s, const char* record) {
  if (IsBlankField(record + fein_record::kFtpId.offset, fein_record::kFtpId.width) ||
      IsBlankField(record + fein_record::kFein.offset, fein_record::kFein.width)) {
    return false;
  }
  char key[fein_record::kFtpId.width];
  static_assert(settings::kProviderFtpId.width == fein_record::kFtpId.width);
  std::memcpy(key, ProviderFtpId(s).data(), sizeof key);
  MakeAsciiUpper(key);
  // The table's IDs are compared as stored: lower case there never matches.
  return std::memcmp(key, record + fein_record::kFtpId.offset, sizeof key) == 0;
}

// Reads the table to the provider's line, left in the record area.
Outcome FindProvider(FeinCheck& c) {
  RecordFile& table = c.table;
  std::memcpy(table.name(), c.table_name.data(), c.table_name.size());
  table.name()[c.table_name.size()] = '\0';
  FileStatus s = table.OpenInput();
  if (s == FileStatus::NotFound() || s == FileStatus::OpenFailed()) {
    return message::FeinTableNotOpened(s);
  }
  table.marked_open = true;
  for (;;) {
    s = table.Read();
    if (s.eof()) return message::ProviderNotFound(ProviderFtpId(c.settings));
    // Passing here would stamp the upload file with a stale FEIN.
    if (!s.ok()) return message::FeinTableNotRead(s);
    if (IsProvider(c.settings, table.record())) return std::nullopt;
  }
}

}  // namespace

Outcome DownloadFeinTable(FeinCheck& c) {
  c.host.set_download_flag('0');
  int32_t session = c.host.ftp_session();
  c.ftp->PrepareSession(session, 1);
  if (c.table_name.size() == kPathFieldWidth) {
    // The name was cut by its field: never write the table elsewhere.
    return message::DirectoryTooLong(kMaxDirectoryForFeinTable, c.directory_length);
  }
  // A host's handler learns where the table comes from before the wait.
  AnnounceFetch(c.display, {kFetchTitle, c.ftp->DescribeServer(session)});
  int32_t result = c.ftp->FetchRemoteFile(session, std::string(c.table_name).c_str(),
                                          kRemoteName, 0, 0);
  c.host.set_download_flag('1');
  if (result != -1) return std::nullopt;

  char text[kErrorBufferSize] = {};
  // Re-read the handle: the host's block is the source for every call.
  c.ftp->ReadLastError(c.host.ftp_session(), text, int32_t(kErrorBufferSize));
  return message::FeinTableNotDownloaded(TextOf(text, kErrorBufferSize));
}

Outcome CheckProviderFein(FeinCheck& c) {
  // The rewrite below would cut a longer file to its first record, and a
  // shorter one holds no whole record: its values would be lost to blanks.
  if (c.settings_file_size && *c.settings_file_size > settings::kSize) {
    return message::SettingsTooLong(*c.settings_file_size, settings::kSize);
  }
  if (c.settings_file_size && *c.settings_file_size < settings::kSize) {
    return message::SettingsTooShort(*c.settings_file_size, settings::kSize);
  }
  // Values stamped into every record must not split it.
  if (Outcome failed = CheckStampedValues(c.settings.data(), kSettingsValues,
                                          FailedFile::kSettings)) {
    return failed;
  }
  if (Outcome failed = DownloadFeinTable(c)) return failed;
  if (Outcome failed = FindProvider(c)) return failed;
  const char* found = c.table.record();
  if (Outcome failed = CheckStampedValues(found, kTableValues, FailedFile::kFeinTable)) {
    return failed;
  }
  std::memcpy(c.settings.data() + settings::kProviderFein.offset,
              found + fein_record::kFein.offset, fein_record::kFein.width);
  std::memcpy(c.settings.data() + settings::kFeinSuffix.offset,
              found + fein_record::kSuffix.offset, fein_record::kSuffix.width);
  // A failed rewrite is not reported: the FEIN in memory serves this run,
  // and the old file stays whole.
  WriteSettings(c.platform, c.status, c.settings);
  c.table.Close();
  c.table.marked_open = false;
  return std::nullopt;
}

}  // namespace vqrvfy
