// The summary line and submission log entry that each trailer adds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "run/run.h"
#include "tests/test_support.h"

namespace vqrvfy {
namespace {

using test::HostBlocks;

// Takes exactly eight characters; the literal's NUL is left behind.
std::array<char, 8> Date(const char* ccyymmdd) {
  std::array<char, 8> d;
  std::memcpy(d.data(), ccyymmdd, 8);
  return d;
}

struct SummaryCase {
  const char* name;
  size_t text_before;  // characters already in ReportText; 5000: no NUL
  uint64_t data_records;
  std::string appended;  // what lands after the old text
};

// Covers where the line is cut as the 5000-byte report fills up: 4940 + 60 is exactly 5000, so the
// line fits whole but its NUL does not.
TEST(AppendSummary, LineLogEntryAndTruncation) {
  const std::string line =
      "  (     1,234 data records submitted to QDA on 05/21/2026)\r\n";
  ASSERT_EQ(line.size(), 60u);
  const std::vector<SummaryCase> cases = {
      {"room for all", 10, 1234, line + std::string(1, '\0')},
      {"room for exactly the line", 4940, 1234, line},
      {"room for 10", 4990, 1234, line.substr(0, 10)},
      {"full buffer", 5000, 1234, ""},
      {"zero records", 0, 0,
       "  (         0 data records submitted to QDA on 05/21/2026)\r\n" +
           std::string(1, '\0')},
  };
  for (const SummaryCase& c : cases) {
    SCOPED_TRACE(c.name);
    HostBlocks b;
    // Filled with a visible character, so that a write beyond the appended text shows up.
    std::memset(b.report.data(), 'x', 5000);
    // The NUL marks where the new line starts. With 5000 there is none, and nothing may be
    // appended.
    if (c.text_before < 5000) b.report[c.text_before] = '\0';
    b.tc[VQRVFY_TC_LOG_COUNT] = 0;
    b.tc[VQRVFY_TC_LOG_COUNT + 1] = 0;
    HostView view = b.view();
    AppendSummary(view, Date("20260521"), c.data_records);
    std::string after(b.report.data() + c.text_before, 5000 - c.text_before);
    EXPECT_EQ(after.substr(0, c.appended.size()), c.appended);
    // Nothing past what was appended is touched.
    EXPECT_EQ(after.substr(c.appended.size()),
              std::string(after.size() - c.appended.size(), 'x'));
    // The log entry does not depend on room in the report, so even a full buffer gets one.
    EXPECT_EQ(b.log_count(), 1);
    // Ten characters of date, a blank, six digits and the NUL make 18.
    char entry[18];
    std::snprintf(entry, sizeof entry, "05/21/2026 %06llu",
                  static_cast<unsigned long long>(c.data_records));
    EXPECT_EQ(b.log_entry(1), entry);
  }
}

TEST(AppendSummary, LogHoldsFiftyAndBigCountsStayReadable) {
  HostBlocks b;
  std::vector<char> big(5000, '\0');
  b.tc[VQRVFY_TC_LOG_COUNT] = 0;
  b.tc[VQRVFY_TC_LOG_COUNT + 1] = 0;
  HostView view(b.tc.data(), b.hs.data(), big.data());
  for (int i = 0; i < 51; ++i) {
    // Clears the text so that only the last line remains. The size is unchanged, so the vector
    // keeps its storage and the view's pointer stays valid.
    big.assign(5000, '\0');
    AppendSummary(view, Date("19990102"), 1234567);  // past six digits
  }
  EXPECT_EQ(b.log_count(), 50);
  EXPECT_EQ(b.log_entry(50), "01/02/1999 999999");
  EXPECT_EQ(std::string(big.data()),
            "  ( 1,234,567 data records submitted to QDA on 01/02/1999)\r\n");
  // The 51st entry was not written past the log.
  EXPECT_EQ(b.tc[VQRVFY_TC_FTP_SESSION], 7);
}

}  // namespace
}  // namespace vqrvfy
