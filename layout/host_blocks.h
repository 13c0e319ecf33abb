// The host's three blocks: TransferControl, HostStatus and ReportText, as
// include/vqrvfy.h gives their sizes and offsets to hosts.
#ifndef VQRVFY_LAYOUT_HOST_BLOCKS_H_
#define VQRVFY_LAYOUT_HOST_BLOCKS_H_

#include <cstddef>

#include "layout/field.h"
#include "vqrvfy.h"

namespace vqrvfy {

// TransferControl, 989 bytes: Mode (0,1), FileType (1,1), Folder (2,100),
// FileName (102,20), FileSize (122,8), LogCount (130,2), LogEntries
// (132,850), FtpSession (982,4), reserved (986,2), ResultCode (988,1).
namespace tc {
constexpr size_t kSize = VQRVFY_TRANSFER_CONTROL_SIZE;
constexpr Field kMode{0, 1};
constexpr Field kFileType{1, 1};
constexpr Field kFolder{2, 100};
constexpr Field kFileName{102, 20};
constexpr Field kFileSize{122, 8};
constexpr Field kLogCount{130, 2};
constexpr Field kLogEntries{132, 850};
constexpr Field kFtpSession{982, 4};
constexpr Field kReserved{986, 2};
constexpr Field kResultCode{988, 1};
static_assert(Tiles(kSize, {kMode, kFileType, kFolder, kFileName, kFileSize,
                            kLogCount, kLogEntries, kFtpSession, kReserved,
                            kResultCode}));
static_assert(kFolder.offset == VQRVFY_TC_FOLDER &&
              kFileName.offset == VQRVFY_TC_FILE_NAME &&
              kFileSize.offset == VQRVFY_TC_FILE_SIZE &&
              kLogCount.offset == VQRVFY_TC_LOG_COUNT &&
              kLogEntries.offset == VQRVFY_TC_LOG_ENTRIES &&
              kFtpSession.offset == VQRVFY_TC_FTP_SESSION &&
              kResultCode.offset == VQRVFY_TC_RESULT_CODE);
}  // namespace tc

// LogEntry, 17 bytes: LogDate MM/DD/YYYY (0,10), a space (10,1),
// LogSubmittedCount six digits (11,6).
namespace log_entry {
constexpr size_t kSize = VQRVFY_LOG_ENTRY_SIZE;
constexpr size_t kMax = VQRVFY_LOG_ENTRY_MAX;
constexpr Field kDate{0, 10};
constexpr Field kGap{10, 1};
constexpr Field kSubmitted{11, 6};
static_assert(Tiles(kSize, {kDate, kGap, kSubmitted}));
static_assert(kSize * kMax == tc::kLogEntries.width);
}  // namespace log_entry

// HostStatus, 34 bytes: host's own (0,31), DownloadFlag (31,1), host's own
// (32,2).
namespace hs {
constexpr size_t kSize = VQRVFY_HOST_STATUS_SIZE;
constexpr Field kHead{0, 31};
constexpr Field kDownloadFlag{31, 1};
constexpr Field kTail{32, 2};
static_assert(Tiles(kSize, {kHead, kDownloadFlag, kTail}));
static_assert(kDownloadFlag.offset == VQRVFY_HS_DOWNLOAD_FLAG);
}  // namespace hs

// ReportText: 5000 bytes of NUL-terminated host text.
constexpr size_t kReportTextSize = VQRVFY_REPORT_TEXT_SIZE;

}  // namespace vqrvfy

#endif  // VQRVFY_LAYOUT_HOST_BLOCKS_H_
