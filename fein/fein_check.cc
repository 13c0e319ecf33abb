// The provider FEIN check: the agency's table is fetched over the host's
// FTP session into FEINTBL.FLE, searched for the provider's FTP ID, and the
// FEIN found is kept in the settings record and file.
#include <cstring>
#include <iterator>

#include "display/dialogs.h"
#include "fein/ftp_client.h"
#include "layout/fein_record.h"
#include "layout/paths.h"
#include "run/module.h"

namespace vqrvfy {
namespace {

constexpr char kRemoteName[] = "'QDA.PZELKVQR.CLNC'";
constexpr char kFetchTitle[] = "Fetching the FEIN table";
constexpr size_t kErrorBufferSize = 500;

struct StampedValue {
  Field field;
  const char* what;
};

// Finds the first value that holds a control byte, shows why and ends the
// run; kGoOn when every value is clean.
Flow CheckStampedValues(Module& m, const char* data, const StampedValue* values,
                        size_t count, std::string_view where) {
  for (size_t i = 0; i < count; ++i) {
    const char* value = data + values[i].field.offset;
    size_t at = FindControlByte(value, values[i].field.width);
    if (at == std::string_view::npos) continue;
    message::ControlByteInValue(m, values[i].what, where, at + 1,
                                static_cast<unsigned char>(value[at]));
    return AbortRun(m);
  }
  return Flow::kGoOn;
}

constexpr StampedValue kSettingsValues[] = {
    {settings::kProviderFtpId, "Provider FTP ID"},
    {settings::kHeaderCode, "Header Code"},
    {settings::kHeaderText1, "Header Text 1"},
    {settings::kHeaderText2, "Header Text 2"}};
constexpr StampedValue kTableValues[] = {{fein_record::kFein, "Provider FEIN"},
                                         {fein_record::kSuffix, "FEIN Suffix"}};

bool IsProvider(Module& m, const char* record) {
  char key[fein_record::kFtpId.width];
  static_assert(settings::kProviderFtpId.width == fein_record::kFtpId.width);
  std::memcpy(key, m.settings(settings::kProviderFtpId), sizeof key);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  // The table's IDs are compared as stored: lower case there never matches.
  return std::memcmp(key, record + fein_record::kFtpId.offset, sizeof key) == 0;
}

}  // namespace

Flow DownloadFeinTable(Module& m) {
  m.hs[hs::kDownloadFlag.offset] = '0';
  int32_t session = LoadI32(m.tc_field(tc::kFtpSession));
  FtpClient* ftp = m.services.ftp;
  ftp->PrepareSession(session, 1);

  std::string_view local = TextOf(m.fein_table_name);
  if (local.size() == kPathFieldWidth) {
    // The name was cut by its field: never write the table elsewhere.
    message::DirectoryTooLong(m, kMaxDirectoryForFeinTable,
                              TextOf(m.current_directory).size());
    return AbortRun(m);
  }
  // A host's handler learns where the table comes from before the wait.
  AnnounceFetch(m.services.display,
                {kFetchTitle, ftp->DescribeServer(session)});
  int32_t result = ftp->FetchRemoteFile(session, std::string(local).c_str(),
                                        kRemoteName, 0, 0);
  m.hs[hs::kDownloadFlag.offset] = '1';
  if (result != -1) return Flow::kGoOn;

  char text[kErrorBufferSize] = {};
  // Re-read the handle: the host's block is the source for every call.
  ftp->ReadLastError(LoadI32(m.tc_field(tc::kFtpSession)), text,
                     int32_t(kErrorBufferSize));
  message::FeinTableNotDownloaded(m, TextOf(text, kErrorBufferSize));
  return AbortRun(m);
}

Flow CheckProviderFein(Module& m) {
  // The rewrite below would cut a longer file to its first record.
  if (m.settings_file_size > settings::kSize) {
    message::SettingsTooLong(m, m.settings_file_size, settings::kSize);
    return AbortRun(m);
  }
  // Values stamped into every record must not split it.
  if (CheckStampedValues(m, m.settings_record.data(), kSettingsValues,
                         std::size(kSettingsValues),
                         settings::kFileName) == Flow::kEnded) {
    return Flow::kEnded;
  }
  if (DownloadFeinTable(m) == Flow::kEnded) return Flow::kEnded;

  RecordFile& table = m.fein_file;
  std::memcpy(table.name(), m.fein_table_name.data(), kPathFieldWidth);
  FileStatus s = table.OpenInput();
  if (s == FileStatus::NotFound() || s == FileStatus::OpenFailed()) {
    message::FeinTableNotOpened(m);
    return AbortRun(m);
  }
  table.marked_open = true;

  for (;;) {
    s = table.Read();
    if (s.eof()) {
      message::ProviderNotFound(m);
      return AbortRun(m);
    }
    if (!s.ok()) {
      // Passing here would stamp the upload file with a stale FEIN.
      message::FeinTableNotRead(m);
      return AbortRun(m);
    }
    if (IsProvider(m, table.record())) break;
  }
  if (CheckStampedValues(m, table.record(), kTableValues, std::size(kTableValues),
                         "the FEIN table") == Flow::kEnded) {
    return Flow::kEnded;
  }
  std::memcpy(m.settings(settings::kProviderFein),
              table.record() + fein_record::kFein.offset, fein_record::kFein.width);
  std::memcpy(m.settings(settings::kFeinSuffix),
              table.record() + fein_record::kSuffix.offset,
              fein_record::kSuffix.width);
  // A failed rewrite is not reported: the FEIN in memory serves this run,
  // and the old file stays whole.
  WriteSettings(m.services.platform, &m.status, m.settings_record);

  table.Close();
  table.marked_open = false;
  return Flow::kGoOn;
}

}  // namespace vqrvfy
