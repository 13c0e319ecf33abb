// The scanner's records: each line's first record-length bytes as the
// module's reader takes them, however the bytes arrive, and the same as
// the module's own reader wherever it reads a record.
#include "inspect/line_scanner.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/memory_platform.h"
#include "recfile/record_file.h"

namespace vqrvfy::inspect {
namespace {

constexpr size_t kLength = 8;

// What a scan gives: each line's record, and its length and end (which
// keeping records must not change).
struct Scan {
  std::vector<std::string> records;
  std::vector<std::string> lines;  // "length/end" of each line
  bool eof_mark = false;
};

class Collect final : public LineSink {
 public:
  Collect(Scan* scan, size_t length) : scan_(scan), length_(length) {}
  void Line(const LineFacts& line) override {
    if (line.record != nullptr) scan_->records.emplace_back(line.record, length_);
    scan_->lines.push_back(std::to_string(line.length) + "/" +
                           std::to_string(static_cast<int>(line.end)));
  }

 private:
  Scan* scan_;
  size_t length_;
};

// Fed in pieces of `piece` bytes (0: whole); one line at a time when
// by_line, as the command's check feeds it.
Scan ScanOf(const std::string& bytes, size_t length, KeepRecords keep, size_t piece,
            bool by_line) {
  Scan scan;
  Collect sink(&scan, length);
  LineScanner scanner(length, &sink, keep);
  const size_t step = piece == 0 ? bytes.size() : piece;
  for (size_t at = 0; at < bytes.size(); at += step) {
    const char* p = bytes.data() + at;
    size_t n = std::min(step, bytes.size() - at);
    if (!by_line) {
      scanner.Feed(p, n);
      continue;
    }
    while (n > 0) {
      const size_t lines_before = scan.lines.size();
      const size_t taken = scanner.FeedLine(p, n);
      EXPECT_LE(scan.lines.size(), lines_before + 1) << "one line at a time";
      p += taken;
      n -= taken;
    }
  }
  scanner.Finish();
  scan.eof_mark = scanner.eof_mark();
  return scan;
}

// A record: `text` filled with blanks to the record's length.
std::string Rec(const std::string& text) {
  std::string r = text.substr(0, kLength);
  r.resize(kLength, ' ');
  return r;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<std::string> records;
};

std::vector<Case> Cases() {
  const std::string a(kLength, 'a'), b(kLength, 'b');
  return {
      {"CR LF", a + "\r\n" + b + "\r\n", {a, b}},
      {"LF alone", a + "\n" + b + "\n", {a, b}},
      {"short lines filled with blanks", "x\r\n\r\nyz\n", {Rec("x"), Rec(""), Rec("yz")}},
      {"characters past the record dropped", a + "zz\r\n" + b + "\n", {a, b}},
      {"a lone CR inside a line is data", "x\ry\r\n", {Rec("x\ry")}},
      {"a CR before the LF past the record", a + "\r\r\n", {a}},
      {"a line far longer than any piece", a + std::string(100000, 'c') + "\r\n" + b, {a, b}},
      {"last line without its line end", a + "\r\n" + "tail", {a, Rec("tail")}},
      {"last line ending in CR alone", a + "\r\n" + "tail\r", {a, Rec("tail")}},
      {"only one final CR is lost", "t\r\r", {Rec("t\r")}},
      {"end-of-file mark after the last line end", a + "\r\n\x1a", {a}},
      {"end-of-file mark ending the last line", a + "\r\n" + "t\r\x1a", {a, Rec("t")}},
      {"end-of-file mark not at the end is data", "\x1a\r\n", {Rec("\x1a")}},
      {"two marks: the first is data", "\x1a\x1a", {Rec("\x1a")}},
      {"an empty file", "", {}},
      {"one line end", "\n", {Rec("")}},
      {"a CR alone", "\r", {Rec("")}},
  };
}

TEST(LineScanner, KeepsEachLinesRecordHoweverTheBytesArrive) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Scan facts_only = ScanOf(c.bytes, kLength, KeepRecords::kNo, 0, false);
    EXPECT_TRUE(facts_only.records.empty());
    for (bool by_line : {false, true}) {
      for (size_t piece : {0, 1, 2, 3, 7, 8, 9, 10, 11}) {
        SCOPED_TRACE((by_line ? "line by line, pieces of " : "pieces of ") +
                     std::to_string(piece));
        const Scan s = ScanOf(c.bytes, kLength, KeepRecords::kYes, piece, by_line);
        EXPECT_EQ(s.records, c.records);
        EXPECT_EQ(s.lines, facts_only.lines);
      }
    }
  }
}

// The module's reader on the same bytes, as "status:record" until its first
// status other than "00".
std::vector<std::string> ModuleReads(const std::string& bytes, size_t length) {
  MemoryPlatform memory;
  if (!memory.WriteFile("in.dat", bytes).ok()) return {"write failed"};
  FileStatus shared;
  RecordFile f(&memory, &shared, length, Organisation::kLine, 100, true);
  std::snprintf(f.name(), 100, "in.dat");
  std::vector<std::string> reads;
  if (!f.OpenInput().ok()) return {"open:" + std::string(shared.text())};
  for (FileStatus st = FileStatus::Success(); st.ok();) {
    st = f.Read();
    reads.push_back(std::string(st.text()) + (st.ok() ? ":" + std::string(f.record(), length) : ""));
  }
  f.Close();
  return reads;
}

// Every file of up to seven bytes drawn from those the rules are about:
// where the module's reader takes a record, the scanner's is the same, and
// where it reads to the end, the scanner has no other line.
TEST(LineScanner, RecordsAreThoseTheModuleReads) {
  constexpr size_t kShort = 3;
  const std::string alphabet = std::string("A \r\n\x1a");
  std::string bytes;
  size_t files = 0;
  for (size_t size = 0; size <= 7; ++size) {
    std::vector<size_t> digit(size, 0);
    for (bool more = true; more;) {
      bytes.assign(size, ' ');
      for (size_t i = 0; i < size; ++i) bytes[i] = alphabet[digit[i]];
      ++files;
      const std::vector<std::string> module = ModuleReads(bytes, kShort);
      const Scan scan = ScanOf(bytes, kShort, KeepRecords::kYes, 0, true);
      ASSERT_TRUE(module.back() == "10" || module.back() == "04")
          << testing::PrintToString(module);
      std::vector<std::string> took;
      for (const std::string& read : module) {
        if (read.rfind("00:", 0) == 0) took.push_back(read.substr(3));
      }
      std::vector<std::string> scanned = scan.records;
      if (module.back() != "10" && scanned.size() > took.size()) scanned.resize(took.size());
      ASSERT_EQ(scanned, took) << "the module read " << testing::PrintToString(module)
                               << " from " << testing::PrintToString(bytes);
      more = false;
      for (size_t i = 0; i < size && !more; ++i) {
        more = ++digit[i] < alphabet.size();
        if (!more) digit[i] = 0;
      }
    }
  }
  EXPECT_EQ(files, 97656u);  // 5^0 + ... + 5^7
}

}  // namespace
}  // namespace vqrvfy::inspect
