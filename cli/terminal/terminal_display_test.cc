// The command's terminal display as text: the figures of the progress, its
// bar line, the module's padding and the operator's text made fit for a
// terminal, the error box and the keys that close it. The shared pieces
// have their tests beside them in common/terminal.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/terminal/box_text.h"
#include "cli/terminal/progress_format.h"
#include "cli/terminal/terminal_text.h"

namespace vqrvfy::cli {
namespace {

TEST(TerminalDisplayTest, RecordsInTheStatusLine) {
  struct Case {
    std::string status;
    std::optional<uint64_t> want;
  };
  const Case cases[] = {
      {"Verifying: Processing record -         10", 10},
      {"Verifying: Processing record -    400,000", 400000},
      {"Verifying: Processing record - 12,345,678", 12345678},
      {"Verifying: Processing record -  1,000,000  ", 1000000},
      {"Verifying: Processing record -          0", 0},
      {"Verifying: Processing record -           ", std::nullopt},
      {"Verifying: Processing record - 12x45", std::nullopt},
      {"Verifying: Processing record - \x1b[2J1", std::nullopt},
      {"no count here", std::nullopt},
      {"", std::nullopt},
      {"- 99999999999999999999", std::nullopt},  // more than fits
      {"- 9999999999999999999", 9999999999999999999u},
  };
  for (const Case& c : cases) EXPECT_EQ(RecordsInStatus(c.status), c.want) << testing::PrintToString(c.status);
}

TEST(TerminalDisplayTest, ShareAndPercent) {
  struct Case {
    uint64_t records, record_bytes, file_size;
    uint64_t done;
    std::string percent;
  };
  const Case cases[] = {
      {0, 250, 5000, 0, "  0%"},
      {10, 250, 5000, 2500, " 50%"},
      {19, 250, 5000, 4750, " 95%"},
      {20, 250, 5000, 5000, "100%"},
      {1999, 250, 500000, 499750, " 99%"},  // 99.95%: not done yet
      {400002, 250, 1200000, 1200000, "100%"},  // short lines: never past 100
      {6, 302, 1812, 1812, "100%"},
      {UINT64_MAX, 302, 1812, 1812, "100%"},  // no overflow
      {5, 250, 0, 0, " --%"},  // size unknown
  };
  for (const Case& c : cases) {
    Share s = ShareRead(c.records, c.record_bytes, c.file_size);
    EXPECT_EQ(s.done, c.done) << c.records;
    EXPECT_EQ(s.total, c.file_size) << c.records;
    EXPECT_EQ(PercentText(s), c.percent) << c.records;
  }
  // A file far past what the records could say: the ratio holds.
  EXPECT_EQ(PartsOf({UINT64_MAX / 2, UINT64_MAX}, 1000), 499u);
}

TEST(TerminalDisplayTest, Rates) {
  struct Case {
    double per_second;
    std::string want;
  };
  const Case cases[] = {
      {0, "0 rec/s"},          {0.4, "0 rec/s"},        {950, "950 rec/s"},
      {999.4, "999 rec/s"},    {999.6, "1.00k rec/s"},  {1234, "1.23k rec/s"},
      {48200, "48.2k rec/s"},  {99960, "100k rec/s"},   {123456, "123k rec/s"},
      {999600, "1.00M rec/s"}, {1250000, "1.25M rec/s"}, {28200000, "28.2M rec/s"},
      {4.5e9, "4.50G rec/s"},  {-1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RateText(c.per_second), c.want) << c.per_second;
}

TEST(TerminalDisplayTest, TimeLeft) {
  struct Case {
    double seconds;
    std::string want;
  };
  const Case cases[] = {
      {0, "0:00 left"},        {0.2, "0:01 left"},       {42, "0:42 left"},
      {59.5, "1:00 left"},     {3599, "59:59 left"},     {3600, "1:00:00 left"},
      {3723, "1:02:03 left"},  {359999, "99:59:59 left"}, {360000, ">99 h left"},
      {-3, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeLeftText(c.seconds), c.want) << c.seconds;

  // 2,500,000 bytes left at 1,000 records of 250 bytes a second: 10 s.
  EXPECT_EQ(SecondsLeft({2500000, 5000000}, 1000, 250), 10.0);
  EXPECT_EQ(SecondsLeft({5000000, 5000000}, 1000, 250), 0.0);
  EXPECT_EQ(SecondsLeft({0, 0}, 1000, 250), std::nullopt);
  EXPECT_EQ(SecondsLeft({1, 5}, 0, 250), std::nullopt);
}

TEST(TerminalDisplayTest, RateOverTheLastSeconds) {
  RateMeter meter;
  EXPECT_EQ(meter.PerSecond(0, 0), std::nullopt);
  meter.Add(0.0, 0);
  EXPECT_EQ(meter.PerSecond(0.05, 500), std::nullopt);  // too soon to say
  EXPECT_EQ(meter.PerSecond(0.5, 500), 1000.0);
  // Samples a second apart at 1,000 a second, then ten times as fast: the
  // rate looks back about three seconds, not to the start.
  for (int t = 1; t <= 10; ++t) meter.Add(t, uint64_t(t) * 1000);
  for (int t = 11; t <= 14; ++t) meter.Add(t, 10000 + uint64_t(t - 10) * 10000);
  std::optional<double> rate = meter.PerSecond(14, 50000);
  ASSERT_TRUE(rate);
  EXPECT_EQ(*rate, 10000.0);
  // A count that goes back starts over.
  meter.Add(15, 10);
  EXPECT_EQ(meter.PerSecond(15.05, 20), std::nullopt);
}

TEST(TerminalDisplayTest, BarLines) {
  struct Case {
    ProgressFigures figures;
    size_t room;
    std::string want;
  };
  ProgressFigures half{{50, 100}, 48200, 12};
  const Case cases[] = {
      {half, 50, "[#########----------]  50%  48.2k rec/s  0:12 left"},
      {half, 40, "[##########----------]  50%  48.2k rec/s"},  // no room for the time
      {half, 20, "[######-------]  50%"},                       // nor for the rate
      {{{0, 0}, std::nullopt, std::nullopt}, 20, "[-------------]  --%"},
      {{{100, 100}, 28.2e6, std::nullopt}, 40, "[####################] 100%  28.2M rec/s"},
  };
  for (const Case& c : cases) {
    std::string line = BarLine(c.figures, c.room, false);
    EXPECT_EQ(line, c.want) << c.room;
    EXPECT_LE(line.size(), c.room);
  }
  // With blocks the line keeps its columns: 3 bytes a block.
  EXPECT_EQ(BarLine(half, 20, true),
            "[\u2588\u2588\u2588\u2588\u2588\u2588\u258c      ]  50%");
}

TEST(TerminalDisplayTest, ModuleTextOnTheTerminal) {
  EXPECT_EQ(CollapseBlanks("Verifying record count and structure of TRANSFER FILE"
                           "                  file.  "),
            "Verifying record count and structure of TRANSFER FILE file.");
  EXPECT_EQ(CollapseBlanks("   "), "");
}

TEST(TerminalDisplayTest, OperatorTextOnTheTerminal) {
  struct Case {
    std::string text;
    bool utf8;
    std::string want;
  };
  const Case cases[] = {
      {"ftp://127.0.0.1:21/", true, "ftp://127.0.0.1:21/"},
      {"ftp://h\n\x1b]0;x\x07/", true, "ftp://h\\x0A\\x1B]0;x\\x07/"},
      {"file:///srv/caf\xc3\xa9/", true, "file:///srv/caf\xc3\xa9/"},
      {"file:///srv/caf\xc3\xa9/", false, "file:///srv/caf\\xC3\\xA9/"},
      {"x\xc2\x85y", true, "x\\xC2\\x85y"},  // C1 as UTF-8
      {"x\xffy", true, "x\\xFFy"},           // not UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(OperatorText(c.text, c.utf8), c.want) << testing::PrintToString(c.text);
  EXPECT_EQ(CutColumns("caf\xc3\xa9 au lait", 4), "caf\xc3\xa9");
  EXPECT_EQ(CutColumns("abc", 10), "abc");
  EXPECT_EQ(FetchLine("Fetching the FEIN table", "ftp://127.0.0.1:2121/", 12),
            "Fetching the FEIN table from ftp://127.0.0.1:2121/ ... 12 s");
  EXPECT_EQ(FetchLine("Fetching the FEIN table", "", 0), "Fetching the FEIN table ... 0 s");
}

TEST(TerminalDisplayTest, ErrorBox) {
  std::string box = BoxText("Error!",
                            "VERIFICATION ERROR: Opening VQR Transfer file!\r\n\r\n"
                            "Return Code: 35",
                            80, true, true);
  EXPECT_EQ(box,
            "+-- Error! --------------------------------------+\r\n"
            "| VERIFICATION ERROR: Opening VQR Transfer file! |\r\n"
            "|                                                |\r\n"
            "| Return Code: 35                                |\r\n"
            "+------------------------------------------------+\r\n"
            "Press Enter or Esc to continue. ");
  // Wrapped to the room (the box as wide as its longest line), control
  // characters shown, no prompt when nothing waits.
  box = BoxText("Error!", "one two three four five six seven\x1b[2J", 20, false, false);
  EXPECT_EQ(box,
            "+-- Error! -----+\r\n"
            "| one two three |\r\n"
            "| four five six |\r\n"
            "| seven\\x1B[2J  |\r\n"
            "+---------------+\r\n");
  // A title with a control character keeps the border whole.
  box = BoxText("E\x07!", "x", 80, true, false);
  EXPECT_EQ(box.substr(0, box.find('\r')), "+-- E\\x07! --+");
}

TEST(TerminalDisplayTest, KeysThatCloseTheBox) {
  struct Case {
    std::string burst;
    bool closes;
  };
  const Case cases[] = {
      {"\n", true},      {"\r", true},       {"abc\n", true},    {"\x1b", true},
      {"abc\x1b", true}, {"\x1b[A", false},  {"\x1bOA", false},  {"a", false},
      {"\x04", false},   {"\x1b[A\x1b", true}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ClosesBox(c.burst), c.closes) << testing::PrintToString(c.burst);
}

}  // namespace
}  // namespace vqrvfy::cli
