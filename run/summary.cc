// The summary line appended to ReportText and the submission log entry, one
// of each per trailer read.
#include <cstring>

#include "display/dialogs.h"
#include "layout/digits.h"
#include "run/run.h"

namespace vqrvfy {
namespace {

constexpr uint64_t kMaxSummaryCount = kMaxRecordCount;  // what EditCount shows
constexpr uint64_t kMaxLogCount = MaxOfDigits(log_entry::kSubmitted.width);

void AppendLine(char* text, std::string_view month, std::string_view day,
                std::string_view year, uint64_t count) {
  // A count past six digits is shown whole in the line (EditCount has room
  // for eight) and held at 999999 in the six-digit log field.
  char digits[8], edited[10];
  FormatDigits(count < kMaxSummaryCount ? count : kMaxSummaryCount, digits, 8);
  EditCount(digits, edited);
  const void* nul = std::memchr(text, '\0', kReportTextSize);
  size_t at = nul ? size_t(static_cast<const char*>(nul) - text) : kReportTextSize;
  FieldBuilder(text + at, kReportTextSize - at)
      .Add("  (")
      .Add({edited, 10})
      .Add(" data records submitted")
      .Add(" to QDA on ")
      .Add(month).Add("/").Add(day).Add("/").Add(year)
      .Add(")")
      .Add("\r\n")
      .Nul();
}

}  // namespace

void AppendSummary(HostView& host, const std::array<char, 8>& run_date,
                   uint64_t count) {
  const char* date = run_date.data();  // CCYYMMDD
  std::string_view year(date, 4), month(date + 4, 2), day(date + 6, 2);
  AppendLine(host.report_text(), month, day, year, count);

  uint16_t log_count = host.log_count();
  if (log_count >= log_entry::kMax) return;
  host.set_log_count(++log_count);
  char* entry = host.log_entry(uint16_t(log_count - 1));
  FieldBuilder(entry, log_entry::kSize)
      .Add(month).Add("/").Add(day).Add("/").Add(year).Add(" ");
  FormatDigits(count < kMaxLogCount ? count : kMaxLogCount,
               entry + log_entry::kSubmitted.offset, log_entry::kSubmitted.width);
}

}  // namespace vqrvfy
