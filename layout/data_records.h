// The data files' records: the transfer file (248 characters a line), the
// result file (300) and the record counts they carry.
#ifndef VQRVFY_LAYOUT_DATA_RECORDS_H_
#define VQRVFY_LAYOUT_DATA_RECORDS_H_

#include <cstddef>
#include <cstdint>

#include "layout/digits.h"
#include "layout/field.h"

namespace vqrvfy {

// TransferRecord, 248 characters. The type at offset 13: 'H' header, 'T'
// trailer, anything else data.
namespace transfer_record {
constexpr size_t kLength = 248;
constexpr size_t kBytesInFile = kLength + 2;  // with CR LF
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
// The fields the module stamps with the provider's values, by kind of
// record: what the data file held there never reaches the upload file.
constexpr Field kHeaderStamped[] = {kHeaderFein,  kHeaderSuffix, kHeaderFtpId,
                                    kHeaderCode,  kHeaderText1,  kHeaderText2};
constexpr Field kTrailerStamped[] = {kTrailerFein, kTrailerSuffix, kTrailerFtpId,
                                     kTrailerCode, kTrailerText1,  kTrailerText2};
constexpr Field kDataStamped[] = {kDataFein, kDataFtpId};
}  // namespace transfer_record

// ResultRecord, 300 characters: type (20,1), trailer's record count (21,8).
namespace result_record {
constexpr size_t kLength = 300;
constexpr size_t kBytesInFile = kLength + 2;  // with CR LF
constexpr Field kType{20, 1};
constexpr Field kTrailerCount{21, 8};
static_assert(kTrailerCount.end() <= kLength);
}  // namespace result_record

// Record counts are 8 digits wide and never wrap.
constexpr size_t kRecordCountWidth = transfer_record::kTrailerCount.width;
static_assert(result_record::kTrailerCount.width == kRecordCountWidth);
constexpr uint64_t kMaxRecordCount = MaxOfDigits(kRecordCountWidth);

}  // namespace vqrvfy

#endif  // VQRVFY_LAYOUT_DATA_RECORDS_H_
