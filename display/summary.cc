// The summary line appended to ReportText and the submission log entry, one
// of each per trailer read.
#include <cstring>

#include "display/dialogs.h"
#include "run/module.h"

namespace vqrvfy {
namespace {

constexpr uint64_t kMaxSummaryCount = kMaxRecordCount;  // what EditCount shows
constexpr uint64_t kMaxLogCount = MaxOfDigits(log_entry::kSubmitted.width);

}  // namespace

void AppendSummary(Module& m) {
  // A count past six digits is shown whole in the line (EditCount has room
  // for eight) and held at 999999 in the six-digit log field.
  uint64_t count = m.data_record_count;
  char digits[8], edited[10];
  FormatDigits(count < kMaxSummaryCount ? count : kMaxSummaryCount, digits, 8);
  EditCount(digits, edited);

  const char* date = m.run_date.data();  // CCYYMMDD
  std::string_view year(date, 4), month(date + 4, 2), day(date + 6, 2);

  char* text = m.report;
  const void* nul = std::memchr(text, '\0', kReportTextSize);
  size_t at = nul ? size_t(static_cast<const char*>(nul) - text) : kReportTextSize;
  FieldBuilder(text + at, kReportTextSize - at)
      .Add("  (")
      .Add({edited, 10})
      .Add(" data records submitted")
      .Add(" to QDA on ")
      .Add(month)
      .Add("/")
      .Add(day)
      .Add("/")
      .Add(year)
      .Add(")")
      .Add("\r\n")
      .Nul();

  uint16_t log_count = LoadU16(m.tc_field(tc::kLogCount));
  if (log_count < log_entry::kMax) {
    ++log_count;
    StoreU16(m.tc_field(tc::kLogCount), log_count);
    char* entry = m.tc_field(tc::kLogEntries) + log_entry::kSize * (log_count - 1);
    FieldBuilder(entry, log_entry::kSize)
        .Add(month).Add("/").Add(day).Add("/").Add(year).Add(" ");
    FormatDigits(count < kMaxLogCount ? count : kMaxLogCount,
                 entry + log_entry::kSubmitted.offset, log_entry::kSubmitted.width);
  }
  m.data_record_count = 0;
}

}  // namespace vqrvfy
