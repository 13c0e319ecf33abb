// The result file verification: reads and counts the result file and sums
// its trailers' counts. Writes nothing.
#include <cstring>

#include "display/messages.h"
#include "layout/paths.h"
#include "verify/verification.h"

namespace vqrvfy {
namespace {

using namespace result_record;
constexpr FailedFile kData = FailedFile::kResult;

// Adds a trailer's count to TrailerRecordCount. Once either is not made of
// digits the sum stays so, and never equals the records counted.
Outcome AddTrailerCount(Tally& tally, const char* count) {
  uint64_t sum, stated;
  char* held = tally.trailer_record_count.data();
  if (!ParseDigits({held, kRecordCountWidth}, &sum)) return std::nullopt;
  if (!ParseDigits({count, kRecordCountWidth}, &stated)) {
    std::memcpy(held, count, kRecordCountWidth);
    return std::nullopt;
  }
  if (sum + stated > kMaxRecordCount) return message::TrailerCountTooLarge(kData);
  FormatDigits(sum + stated, held, kRecordCountWidth);
  return std::nullopt;
}

// Counts one record read; a trailer adds its count and a summary line.
Outcome CountRecord(const Verification& v, const char* record) {
  Tally& tally = v.tally;
  if (tally.record_count >= kMaxRecordCount) return message::TooManyRecords(kData);
  ++tally.record_count;
  char type = record[kType.offset];
  if (type != 'H' && type != 'T') ++tally.data_record_count;
  if (tally.record_count % 50 == 0) v.progress.Counted(tally);
  if (type != 'T') return std::nullopt;
  if (Outcome failed = AddTrailerCount(tally, record + kTrailerCount.offset)) {
    return failed;
  }
  v.progress.TrailerRead(tally.data_record_count);
  tally.data_record_count = 0;
  return std::nullopt;
}

}  // namespace

Outcome VerifyResultFile(const Verification& v, RecordFile& file) {
  BuildDataFilePath(v.platform, v.host, file.name());
  FileStatus s = file.OpenInput();
  if (!s.ok()) return message::ResultOpenFailed(s);
  file.marked_open = true;
  v.tally.expected_record_count = ExpectedRecordCount(v.host.file_size(), kBytesInFile);

  s = file.Read();
  if (!s.ok()) return message::ResultEmpty(s);
  while (s.ok()) {
    if (Outcome failed = CountRecord(v, file.record())) return failed;
    s = file.Read();
  }
  if (!s.eof()) return message::ReadFailed(kData, v.tally.record_count + 1, s);
  return std::nullopt;
}

}  // namespace vqrvfy
