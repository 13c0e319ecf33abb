// The provider FEIN check: the agency's table is fetched over the host's
// FTP session into FEINTBL.FLE, searched for the provider's FTP ID, and the
// FEIN found is kept in the settings record and file.
#ifndef VQRVFY_FEIN_FEIN_CHECK_H_
#define VQRVFY_FEIN_FEIN_CHECK_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "display/panels.h"
#include "failure/failure.h"
#include "fein/ftp_client.h"
#include "layout/host_view.h"
#include "layout/settings_record.h"
#include "platform/platform.h"
#include "recfile/record_file.h"

namespace vqrvfy {

struct FeinCheck {
  Platform* platform;
  Display* display;  // told of the fetch before the wait
  FtpClient* ftp;
  HostView& host;    // the session handle, and DownloadFlag
  RecordFile& table;
  FileStatus* status;  // the shared status the settings rewrite leaves
  SettingsRecord& settings;
  // As start-up found FTPQDA.CFG: nothing when there was no such file.
  std::optional<uint64_t> settings_file_size;
  std::string_view table_name;  // FEINTBL.FLE's path field, as text
  size_t directory_length;      // the current directory's, for messages
};

// Downloads the table over the host's session, finds the provider and
// records its FEIN in the settings.
Outcome CheckProviderFein(FeinCheck& check);
// The download alone: DownloadFlag is '0' until the fetch has returned.
Outcome DownloadFeinTable(FeinCheck& check);

}  // namespace vqrvfy

#endif  // VQRVFY_FEIN_FEIN_CHECK_H_
