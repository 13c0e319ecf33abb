// The result file verification: reads and counts the result file and
// compares the sum of its trailers' counts with the records read. Writes
// nothing and shows no dialog on a mismatch.
#include <cstring>
#include <string_view>

#include "display/dialogs.h"
#include "run/module.h"
#include "verify/data_records.h"

namespace vqrvfy {
namespace {

using namespace result_record;
constexpr std::string_view kKind = "Result";

// Adds a trailer's count to TrailerRecordCount. Once either is not made of
// digits the sum stays so, and never equals the records counted.
Flow AddTrailerCount(Module& m, const char* count) {
  uint64_t sum, stated;
  const std::string_view held(m.trailer_record_count.data(), kRecordCountWidth);
  if (!ParseDigits(held, &sum)) return Flow::kGoOn;
  if (!ParseDigits({count, kRecordCountWidth}, &stated)) {
    std::memcpy(m.trailer_record_count.data(), count, kRecordCountWidth);
    return Flow::kGoOn;
  }
  if (sum + stated > kMaxRecordCount) {
    message::TrailerCountTooLarge(m, kKind);
    return AbortRun(m);
  }
  FormatDigits(sum + stated, m.trailer_record_count.data(), kRecordCountWidth);
  return Flow::kGoOn;
}

}  // namespace

Flow VerifyResultFile(Module& m) {
  RecordFile& file = m.result_file;
  BuildDataFilePath(m, file.name());
  FileStatus s = file.OpenInput();
  if (!s.ok()) {
    message::ResultOpenFailed(m, s);
    return AbortRun(m);
  }
  file.marked_open = true;
  m.expected_record_count =
      ExpectedRecordCount(m.tc_field(tc::kFileSize), kBytesInFile);

  s = file.Read();
  if (!s.ok()) {
    message::ResultEmpty(m, s);
    return AbortRun(m);
  }
  while (s.ok()) {
    if (m.record_count >= kMaxRecordCount) {
      message::TooManyRecords(m, kKind);
      return AbortRun(m);
    }
    ++m.record_count;
    char type = file.record()[kType.offset];
    if (type != 'H' && type != 'T') ++m.data_record_count;
    if (m.record_count % 50 == 0) RefreshProgress(m);
    if (type == 'T') {
      if (AddTrailerCount(m, file.record() + kTrailerCount.offset) == Flow::kEnded) {
        return Flow::kEnded;
      }
      AppendSummary(m);
    }
    s = file.Read();
  }
  if (!s.eof()) {
    message::ReadFailed(m, kKind, m.record_count + 1, s);
    return AbortRun(m);
  }
  FinishVerification(m);
  return Flow::kGoOn;
}

}  // namespace vqrvfy
