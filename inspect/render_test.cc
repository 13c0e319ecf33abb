// The two reports: the text's lines pinned for one file, the caps on what
// they list beside the exact totals, and no byte from the file reaching a
// terminal as it is.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_records.h"
#include "inspect/inspect.h"
#include "inspect/render_json.h"
#include "inspect/render_text.h"

namespace vqrvfy::inspect {
namespace {

using test::Lines;
using test::TransferData;
using test::TransferHeader;
using test::TransferTrailer;

Analysis Read(const std::string& bytes, FileKind kind = FileKind::kTransfer) {
  MemorySource source(bytes);
  return Inspect(source, kind);
}

// Searching again from one character on counts overlapping matches too: "aa" is in "aaa" twice.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(RenderText, WholeReport) {
  const std::string file = Lines({TransferData(1), TransferData(2) + "OVERFLOW",
                                  TransferTrailer(3)});
  EXPECT_EQ(RenderText(Read(file), "in.dat"),
            "in.dat:2:249: error: data past the record: expected blanks after column 248, found "
            "\"OVERFLOW\" in a line of 256 characters; the record cannot be read (status 04)\n"
            "in.dat: shape: 3 lines (2 readable as records), 758 bytes; line ends: 3 CR LF, 0 LF, "
            "0 CR alone; longest line 256 characters (line 2), shortest 248 (line 1)\n"
            "in.dat: structure: transfer file, records of 248 characters; no header; 1 trailer; "
            "0 records after the last trailer\n"
            "in.dat:3: trailer: states \"00000003\"; the verification ends without taking it\n"
            "in.dat: verification: the first record is not a header: one is inserted ahead of it "
            "and each trailer's count is raised by one\n"
            "in.dat: outcome: ResultCode 'E', RecordCount 2: record 2 could not be read (status "
            "04)\n"
            "in.dat: outcome: error dialog: \"VERIFICATION ERROR: Reading record 2 of VQR "
            "Transfer file!\\r\\n\\r\\nReturn Code: 04\"\n"
            "in.dat: outcome: for file type '1', a provider in the FEIN table, settings without "
            "control bytes, a short working folder and no I/O fault\n"
            "in.dat: totals: 1 error, 0 warnings, 0 notes; lines with data past the record: 1\n");
}

// The result model counts the header and the trailer like any record, so RecordCount is 2, the
// number the trailer states. The four lines are searched for as one text, which also pins their
// order.
TEST(RenderText, VerifiedResultFile) {
  const std::string file = Lines({test::ResultRecord('H'), test::ResultRecord('T', 2)});
  const std::string text = RenderText(Read(file, FileKind::kResult), "r.dat");
  EXPECT_NE(text.find("r.dat:2: trailer: states \"00000002\"; TrailerRecordCount becomes "
                      "\"00000002\" with RecordCount at 2\n"
                      "r.dat: verification: TrailerRecordCount \"00000002\" against RecordCount "
                      "2: equal\n"
                      "r.dat: outcome: ResultCode ' ', RecordCount 2: counted: the trailers' "
                      "counts match the records\n"
                      "r.dat: outcome: no error dialog\n"),
            std::string::npos)
      << text;
}

// 1,500 short lines and 1,100 headers: the text shows 20 of each, the JSON
// 1,000 problems in all and 1,000 header lines; the totals count them all.
TEST(RenderReports, ListsAreCappedTotalsAreNot) {
  std::vector<std::string> records(1500, TransferData(1).substr(0, 30));
  records.insert(records.end(), 1100, TransferHeader());
  const Analysis a = Read(Lines(records));
  const std::string text = RenderText(a, "in.dat");
  EXPECT_EQ(Count(text, ": note: short line:"), 20u);
  EXPECT_EQ(Count(text, ": warning: header not first:"), 20u);
  EXPECT_NE(text.find("in.dat: ... and 1,480 more short lines\n"), std::string::npos);
  EXPECT_NE(text.find("in.dat: ... and 1,080 more headers not first\n"), std::string::npos);
  EXPECT_NE(text.find("1,100 headers at line 1501, 1502,"), std::string::npos);
  EXPECT_NE(text.find(", 1520, ... and 1,080 more;"), std::string::npos);

  const Json j = RenderJson(a, "in.dat");
  EXPECT_EQ(j["problems"].size(), kJsonFindings);
  EXPECT_EQ(j["problems_listed"], kJsonFindings);
  EXPECT_EQ(j["problems"][999]["line"], 1000);  // file order
  EXPECT_EQ(j["totals"]["by_kind"]["short_line"], 1500);
  EXPECT_EQ(j["totals"]["by_kind"]["header_not_first"], 1100);
  EXPECT_EQ(j["totals"]["problems"], 2600);
  EXPECT_EQ(j["structure"]["headers"]["total"], 1100);
  EXPECT_EQ(j["structure"]["headers"]["lines"].size(), kKeptPerList);
}

// Every byte value, in the data, in a trailer's count and in the name.
TEST(RenderReports, NoControlCharacterReachesTheTerminal) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += char(c);
  std::string trailer = TransferTrailer(1);
  // Offset 14 and width 8 are the trailer's count field; the new text is 8 bytes too, so the
  // record keeps its length and the other fields stay where they were.
  trailer.replace(14, 8, "\x1B[2J\x07\x9B\xFF\r");
  const std::string file = all + "\n" + TransferData(1) + all + "\r\n" + trailer + "\r\n" + all;
  const std::string name = "in\x1B]0;title\x07.dat\n";
  const Analysis a = Read(file);
  // Makes sure the file did hold bytes that need escaping before the output is looked at.
  EXPECT_GT(a.totals[size_t(FindingKind::kNotPrintable)], 0u);
  // The text is printable ASCII; the JSON is UTF-8 (U+FFFD for bytes that
  // are not) with every control character escaped.
  for (char ch : RenderText(a, name)) {
    const unsigned char c = static_cast<unsigned char>(ch);
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c);
  }
  const std::string json = JsonLine(RenderJson(a, name));
  for (size_t i = 0; i < json.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(json[i]);
    EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "byte " << int(c);
    // UTF-8 writes U+0080 to U+009F as C2 80 to C2 9F, so after C2 the next byte must be A0 or
    // more.
    if (c == 0xC2 && i + 1 < json.size()) {
      EXPECT_GE(static_cast<unsigned char>(json[i + 1]), 0xA0);  // no C1 control
    }
  }
  // The name stays on one line, its newline written as a backslash and an n. Column 15 is offset
  // 14 counted from 1.
  EXPECT_NE(RenderText(a, name).find("in\\x1B]0;title\\x07.dat\\n:5:15: warning: trailer count "
                                     "not digits: expected 8 digits, found \"\\x1B[2J\\x07\\x9B"
                                     "\\xFF\\r\""),
            std::string::npos);
}

}  // namespace
}  // namespace vqrvfy::inspect
