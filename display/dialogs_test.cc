#include "display/dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "run/module.h"
#include "tests/test_support.h"

namespace vqrvfy {
namespace {

using test::HostBlocks;
using test::TestModule;

TEST(EditCount, KnownAnswers) {
  const std::pair<const char*, const char*> cases[] = {
      {"00000000", "         0"}, {"00000007", "         7"},
      {"00000010", "        10"}, {"00001234", "     1,234"},
      {"00100000", "   100,000"}, {"01000000", " 1,000,000"},
      {"12345678", "12,345,678"}, {"00000999", "       999"},
      {"10000000", "10,000,000"},
  };
  for (const auto& [digits, want] : cases) {
    char out[10];
    EditCount(digits, out);
    EXPECT_EQ(std::string(out, 10), want) << digits;
  }
}

TEST(PercentDone, KnownAnswers) {
  struct Case {
    uint64_t records, expected;
    const char* percent;
  };
  const Case cases[] = {
      {10, 40, "025"}, {1, 8, "013"},    {2, 3, "067"},   {50, 49, "102"},
      {1234, 100, "234"}, {0, 10, "000"}, {10, 10, "100"},
      {5, 0, "000"},  // nothing expected: an empty bar, never a failure
      {99999999, 1, "900"},  // never wraps inside the arithmetic
  };
  for (const Case& c : cases) {
    char out[3];
    PercentDone(c.records, c.expected, out);
    EXPECT_EQ(std::string(out, 3), c.percent) << c.records << "/" << c.expected;
  }
}

TEST(RefreshProgress, FillsTheThreeFieldsAndShowsThePanel) {
  TestModule t;
  Module& m = *t.module;
  std::memcpy(m.file_type_description.data(), "TRANSFER FILE                 \0", 31);
  m.record_count = 10;
  m.expected_record_count = 40;
  RefreshProgress(m);
  ASSERT_EQ(t.display.lines.size(), 1u);
  EXPECT_EQ(t.display.lines[0],
            "{\"panel\":\"TRANSDLG\",\"mode\":1,\"title\":\"Transfer Status"
            "\\u00A0\\u00A0\\u00A0\\u00A0\\u00A0\",\"percent\":\"025\","
            "\"progress\":\"Verifying record count and structure of TRANSFER "
            "FILE                  file.\",\"status\":\"Verifying: Processing "
            "record -         10\"}");
  // An empty description leaves two blanks between "of" and "file.".
  m.file_type_description[0] = '\0';
  RefreshProgress(m);
  EXPECT_NE(t.display.lines[1].find("structure of  file."), std::string::npos);
}

struct SummaryCase {
  const char* name;
  size_t text_before;  // characters already in ReportText; 5000: no NUL
  uint64_t data_records;
  std::string appended;  // what lands after the old text
};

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
    TestModule t;
    Module& m = *t.module;
    HostBlocks b;
    std::memset(b.report.data(), 'x', 5000);
    if (c.text_before < 5000) b.report[c.text_before] = '\0';
    m.tc = b.tc.data();
    m.report = b.report.data();
    m.tc[VQRVFY_TC_LOG_COUNT] = 0;
    m.tc[VQRVFY_TC_LOG_COUNT + 1] = 0;
    std::memcpy(m.run_date.data(), "20260521", 8);
    m.data_record_count = c.data_records;
    AppendSummary(m);
    std::string after(b.report.data() + c.text_before, 5000 - c.text_before);
    EXPECT_EQ(after.substr(0, c.appended.size()), c.appended);
    // Nothing past what was appended is touched.
    EXPECT_EQ(after.substr(c.appended.size()),
              std::string(after.size() - c.appended.size(), 'x'));
    EXPECT_EQ(b.log_count(), 1);
    char entry[18];
    std::snprintf(entry, sizeof entry, "05/21/2026 %06llu",
                  static_cast<unsigned long long>(c.data_records));
    EXPECT_EQ(b.log_entry(1), entry);
    EXPECT_EQ(m.data_record_count, 0u);
  }
}

TEST(AppendSummary, LogHoldsFiftyAndBigCountsStayReadable) {
  TestModule t;
  Module& m = *t.module;
  HostBlocks b;
  std::vector<char> big(5000, '\0');
  m.tc = b.tc.data();
  m.report = big.data();
  m.tc[VQRVFY_TC_LOG_COUNT] = 0;
  m.tc[VQRVFY_TC_LOG_COUNT + 1] = 0;
  std::memcpy(m.run_date.data(), "19990102", 8);
  for (int i = 0; i < 51; ++i) {
    big.assign(5000, '\0');
    m.data_record_count = 1234567;  // past six digits
    AppendSummary(m);
  }
  EXPECT_EQ(b.log_count(), 50);
  EXPECT_EQ(b.log_entry(50), "01/02/1999 999999");
  EXPECT_EQ(std::string(big.data()),
            "  ( 1,234,567 data records submitted to QDA on 01/02/1999)\r\n");
  // The 51st entry was not written past the log.
  EXPECT_EQ(b.tc[VQRVFY_TC_FTP_SESSION], 7);
}

TEST(Messages, ExactTextsAndLengths) {
  TestModule t;
  Module& m = *t.module;
  std::memcpy(m.settings(settings::kProviderFtpId), "abc     ", 8);
  auto text = [&] {
    return std::string(TrimRight(TextOf(m.error_message(), 2000)));
  };
  const FileStatus s35{'3', '5'}, s10{'1', '0'};
  struct Case {
    std::function<void()> compose;
    std::string text;
  };
  const std::vector<Case> cases = {
      {[&] { message::TransferOpenFailed(m, s35); },
       "VERIFICATION ERROR: Opening VQR Transfer file!\r\n\r\nReturn Code: 35"},
      {[&] { message::TransferEmpty(m, s10); },
       "VERIFICATION ERROR: EOF upon reading VQR Transfer file!\r\n\r\nReturn Code: 10"},
      {[&] { message::ResultOpenFailed(m, s35); },
       "VERIFICATION ERROR: Opening VQR Result file!\r\n\r\nReturn Code: 35"},
      {[&] { message::ResultEmpty(m, s10); },
       "VERIFICATION ERROR: EOF upon reading VQR Result file!\r\n\r\nReturn Code: 10"},
      {[&] { message::TrailerCountDiffers(m); },
       "VQR record count in trailer does not equal\r\nthe number of records written!"},
      {[&] { message::FeinTableNotOpened(m); },
       "VERIFICATION ERROR: Provider FEIN Table could not be opened!\r\n\r\n"
       "Transfer cannot be completed!"},
      {[&] { message::ProviderNotFound(m); },
       "VERIFICATION ERROR: Provider FTP ID - \"abc     \" was not found in the "
       "FEIN table!\r\n\r\nTransfer cannot be completed!"},
      {[&] { message::FeinTableNotDownloaded(m, ""); },
       "VERIFICATION ERROR: Provider FEIN Table could not be downloaded!"
       "\r\n\r\n\r\n\r\nTransfer cannot be completed!"},
      {[&] { message::UploadFolderNotCreated(m); },
       "Upload Folder could not be created!\r\n\n(Possible Network Rights issue...)"},
  };
  const size_t lengths[] = {65, 74, 63, 72, 74, 93, 114, 101, 72};
  // Longest first, so a shorter message would show a leftover tail.
  message::ProviderNotFound(m);
  for (size_t i = 0; i < cases.size(); ++i) {
    cases[i].compose();
    EXPECT_EQ(text(), cases[i].text) << i + 1;
    EXPECT_EQ(cases[i].text.size(), lengths[i]) << i + 1;
  }
}

TEST(Messages, ClientTextOfFiveHundredBytesWithoutNulIsShownWhole) {
  TestModule t;
  Module& m = *t.module;
  std::string client(500, 'c');
  message::FeinTableNotDownloaded(m, client);
  std::string text(TextOf(m.error_message(), 2000));
  EXPECT_EQ(text.size(), 601u);
  EXPECT_NE(text.find(client + "\r\n\r\nTransfer cannot be completed!"),
            std::string::npos);
}

}  // namespace
}  // namespace vqrvfy
