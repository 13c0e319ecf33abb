// The data files' records and the two verifications: the transfer file
// (repaired, stamped and written to the upload file) and the result file
// (read and counted).
#ifndef VQRVFY_VERIFY_DATA_RECORDS_H_
#define VQRVFY_VERIFY_DATA_RECORDS_H_

#include "run/control_blocks.h"
#include "run/flow.h"

namespace vqrvfy {

class Module;

// TransferRecord, 248 characters. The type at offset 13: 'H' header, 'T'
// trailer, anything else data.
namespace transfer_record {
constexpr size_t kLength = 248;
constexpr size_t kBytesInFile = 250;  // with CR LF
constexpr Field kType{13, 1};
// Header: FEIN (0,9), suffix (9,2), type (13,1), FTP ID (16,8), header code
// (24,9), header text 1 (33,40), header text 2 (73,40).
constexpr Field kHeaderFein{0, 9};
constexpr Field kHeaderSuffix{9, 2};
constexpr Field kHeaderFtpId{16, 8};
constexpr Field kHeaderCode{24, 9};
constexpr Field kHeaderText1{33, 40};
constexpr Field kHeaderText2{73, 40};
static_assert(kHeaderText2.end() == 113);
// Data: FEIN (231,9), FTP ID (240,8).
constexpr Field kDataFein{231, 9};
constexpr Field kDataFtpId{240, 8};
static_assert(kDataFtpId.end() == kLength);
// Trailer: FEIN (0,9), suffix (9,2), type (13,1), record count (14,8), FTP ID
// (22,8), header code (30,9), header text 1 (39,40), header text 2 (79,40).
constexpr Field kTrailerFein{0, 9};
constexpr Field kTrailerSuffix{9, 2};
constexpr Field kTrailerCount{14, 8};
constexpr Field kTrailerFtpId{22, 8};
constexpr Field kTrailerCode{30, 9};
constexpr Field kTrailerText1{39, 40};
constexpr Field kTrailerText2{79, 40};
static_assert(kTrailerText2.end() == 119);
}  // namespace transfer_record

// ResultRecord, 300 characters: type (20,1), trailer's record count (21,8).
namespace result_record {
constexpr size_t kLength = 300;
constexpr size_t kBytesInFile = 302;
constexpr Field kType{20, 1};
constexpr Field kTrailerCount{21, 8};
}  // namespace result_record

// The verification step: the transfer file when Mode is '1', else the
// result file. kEnded when it has aborted the run.
Flow VerifyDataFile(Module& m);
Flow VerifyTransferFile(Module& m);
Flow VerifyResultFile(Module& m);

// Fills a 100-character name field from Folder, the separator and FileName.
void BuildDataFilePath(Module& m, char* field);
// ExpectedRecordCount from FileSize, rounded half up.
uint64_t ExpectedRecordCount(const char* file_size8, uint64_t bytes_per_record);
// Last refresh, pause, count comparison.
void FinishVerification(Module& m);

}  // namespace vqrvfy

#endif  // VQRVFY_VERIFY_DATA_RECORDS_H_
