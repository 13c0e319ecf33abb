// inspect on small files: one broken file per kind of problem with the
// report's lines and the predicted end of a verification, well-formed
// files of both kinds, and the same answers however the bytes arrive.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_records.h"
#include "inspect/inspect.h"
#include "inspect/model.h"
#include "inspect/render_json.h"
#include "inspect/render_text.h"

namespace vqrvfy::inspect {
namespace {

using test::Lines;
using test::ResultRecord;
using test::TransferData;
using test::TransferHeader;
using test::TransferTrailer;

// Built from a count, because the literal "\0" would convert to an empty string.
const std::string kNul(1, '\0');
// The final NUL belongs to the message: the prediction keeps it, and only ShownMessage() cuts it
// off.
const std::string kCountsDiffer =
    "VQR record count in trailer does not equal\r\nthe number of records written!" + kNul;

// Runs the whole engine over memory. Inspect() asks for kChunkSize bytes at a time, so the smaller
// of that and max_read sets the size of the pieces.
Analysis Read(const std::string& bytes, FileKind kind, size_t max_read = SIZE_MAX) {
  MemorySource source(bytes, max_read);
  return Inspect(source, kind);
}

// The report's problem lines: everything before the shape.
std::vector<std::string> Diagnosis(const Analysis& a) {
  std::vector<std::string> lines;
  std::string text = RenderText(a, "in.dat");
  // Relies on each line of the report ending in LF: with npos for nl, nl + 1 would wrap to 0 and
  // the loop would start over.
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    std::string line = text.substr(at, nl - at);
    // rfind() with position 0 tries the start of the line alone, so this is a test for a prefix.
    if (line.rfind("in.dat: shape:", 0) == 0) break;
    lines.push_back(line);
    at = nl + 1;
  }
  return lines;
}

// Overwrites bytes at column `at`, counted from 0, and keeps the record's length as long as they
// fit, so that no length finding joins the one meant. With(TransferTrailer(3), 14, "0000003 ")
// replaces the eight digits that the report places at column 15.
std::string With(std::string record, size_t at, std::string_view bytes) {
  return record.replace(at, bytes.size(), bytes);
}

// One input file with what is expected of it: the problem lines and the predicted end, which are
// independent of each other.
struct Case {
  const char* name;
  FileKind kind;
  std::string file;
  // Whole report lines without their LF, in the report's order. Empty when no line is at fault,
  // even if the run ends in an error.
  std::vector<std::string> diagnosis;
  // 'U' for a verified transfer file, a blank for a result file whose counts match, 'E' for a run
  // that ends in an error.
  char result;
  std::string message;  // "" with dialog false: none
  bool dialog;
  // Records counted until the run ended, with an inserted header and a generated trailer among
  // them: two data records alone give 4. A record that could not be read is not counted.
  uint64_t record_count;
};

const FileKind kT = FileKind::kTransfer;
const FileKind kR = FileKind::kResult;

std::vector<Case> Cases() {
  // A trailer's count takes in headers and trailers as well as data, so H, D1, D2 and their
  // trailer need TransferTrailer(4).
  const auto H = TransferHeader(), D1 = TransferData(1), D2 = TransferData(2);
  const auto RH = ResultRecord('H'), RD = ResultRecord('D');
  // Line and column follow, both counted from 1. The column appears only where the finding has
  // one: 2:249 is the first column past a 248-character record, while a cut line shows just its
  // line number.
  const std::string at = "in.dat:";
  // Two rows need some arithmetic. With CR-only line ends, three records of 248 and the two CRs
  // between them make one line of 746 characters; the CR at the end of the file is taken off as a
  // line end and is not among the 2 reported. In the row with the inserted header, the stated
  // 99999999 is raised by one to nine digits, so the run fails as too large although the file's
  // own lines are well formed.
  return {
      // ---- Well-formed -----------------------------------------------------
      {"transfer with header and trailer", kT, Lines({H, D1, D2, TransferTrailer(4)}), {}, 'U',
       "", false, 4},
      {"transfer of data alone: header inserted, trailer generated", kT, Lines({D1, D2}), {},
       'U', "", false, 4},
      {"transfer with LF alone and an end-of-file mark", kT,
       H + "\n" + D1 + "\n" + TransferTrailer(3) + "\n\x1A", {}, 'U', "", false, 3},
      {"transfer whose last line has no line end", kT, Lines({H, D1}) + TransferTrailer(3), {},
       'U', "", false, 3},
      {"result with header and trailer", kR, Lines({RH, RD, RD, ResultRecord('T', 4)}), {}, ' ',
       "", false, 4},
      {"result with two trailers summed", kR,
       Lines({RH, RD, ResultRecord('T', 3), RD, ResultRecord('T', 2)}), {}, ' ', "", false, 5},
      // ---- One kind of problem each ------------------------------------------
      {"data past the record", kT, Lines({H, D1 + "OVERFLOW", TransferTrailer(3)}),
       {at + "2:249: error: data past the record: expected blanks after column 248, found "
             "\"OVERFLOW\" in a line of 256 characters; the record cannot be read (status 04)"},
       'E', "VERIFICATION ERROR: Reading record 2 of VQR Transfer file!\r\n\r\nReturn Code: 04",
       true, 1},
      {"cut last line", kT, Lines({H, D1}) + D2.substr(0, 100),
       {at + "3: error: cut last line: expected 248 characters and a line end, found 100 and "
             "the end of the file; the record cannot be read (status 04)"},
       'E', "VERIFICATION ERROR: Reading record 3 of VQR Transfer file!\r\n\r\nReturn Code: 04",
       true, 2},
      {"CR-only line ends run the file into one line", kT,
       H + "\r" + D1 + "\r" + TransferTrailer(3) + "\r",
       {at + "1:249: error: data past the record: expected blanks after column 248, found "
             "\"\\rDATA000000001Dd\" in a line of 746 characters; the record cannot be read "
             "(status 04)",
        at + "1:249: warning: CR without LF: expected CR LF or LF to end a line, found 2 CRs "
             "alone; the reader keeps them in this line"},
       'E', "VERIFICATION ERROR: EOF upon reading VQR Transfer file!\r\n\r\nReturn Code: 04",
       true, 0},
      {"byte not printable", kT, Lines({H, With(D1, 49, std::string("\0\x1B", 2)),
                                        TransferTrailer(3)}),
       {at + "2:50: warning: byte not printable: expected printable characters, found \\x00 "
             "(2 such bytes in the line)"},
       'U', "", false, 3},
      {"trailer count not digits", kT, Lines({H, D1, With(TransferTrailer(3), 14, "0000003 ")}),
       {at + "3:15: warning: trailer count not digits: expected 8 digits, found \"0000003 \"; "
             "it never equals the records counted"},
       'E', kCountsDiffer, true, 3},
      {"header not first", kT, Lines({H, D1, H, TransferTrailer(4)}),
       {at + "3: warning: header not first: expected a header at line 1 only, found one here; "
             "it is counted as a record"},
       'U', "", false, 4},
      {"records after the last trailer", kT, Lines({H, D1, TransferTrailer(3), D2}),
       {at + "4: warning: records after the last trailer: expected the trailer last, found 1 "
             "record from here on; they are counted"},
       'E', kCountsDiffer, true, 4},
      {"blanks past the record", kT, Lines({H, D1 + "    ", TransferTrailer(3)}),
       {at + "2: note: line longer than a record: expected 248 characters, found 252, blanks "
             "past the record; the reader drops them"},
       'U', "", false, 3},
      {"short line", kT, Lines({H, D1.substr(0, 100), TransferTrailer(3)}),
       {at + "2: note: short line: expected 248 characters, found 100; the reader fills the "
             "record with blanks"},
       'U', "", false, 3},
      // ---- Ends that no line shows -----------------------------------------
      {"empty transfer file", kT, "", {}, 'E',
       "VERIFICATION ERROR: EOF upon reading VQR Transfer file!\r\n\r\nReturn Code: 10", true, 0},
      {"inserted header raises a trailer count past eight digits", kT,
       Lines({D1, TransferTrailer(99999999)}), {}, 'E',
       "VERIFICATION ERROR: Record count in VQR Transfer trailer is too large!\r\n\r\n"
       "At most 99,999,999 records can be counted." + kNul,
       true, 3},
      {"trailer counting the data only", kT, Lines({H, D1, TransferTrailer(1)}), {}, 'E',
       kCountsDiffer, true, 3},
      {"empty result file", kR, "", {}, 'E',
       "VERIFICATION ERROR: EOF upon reading VQR Result file!\r\n\r\nReturn Code: 10", true, 0},
      {"result without trailer: no dialog", kR, Lines({RH, RD}), {}, 'E', "", false, 2},
      {"result cut in its second record", kR, Lines({RH}) + RD.substr(0, 10),
       {at + "2: error: cut last line: expected 300 characters and a line end, found 10 and "
             "the end of the file; the record cannot be read (status 04)"},
       'E', "VERIFICATION ERROR: Reading record 2 of VQR Result file!\r\n\r\nReturn Code: 04",
       true, 1},
      {"result trailers summing past eight digits", kR,
       Lines({ResultRecord('T', 99999999), ResultRecord('T', 1)}), {}, 'E',
       "VERIFICATION ERROR: Record count in VQR Result trailer is too large!\r\n\r\n"
       "At most 99,999,999 records can be counted." + kNul,
       true, 2},
  };
}

TEST(Inspect, DiagnosesEachProblemAndPredictsTheEnd) {
  for (const Case& c : Cases()) {
    // Names the row in a failure, since all rows share the same assertions.
    SCOPED_TRACE(c.name);
    const Analysis a = Read(c.file, c.kind);
    // Comparing the whole list also catches a finding too many or in the wrong order.
    EXPECT_EQ(Diagnosis(a), c.diagnosis);
    // The end does not follow from the diagnosis: blanks past the record give a note and still
    // 'U', while an empty file gives 'E' with nothing to report.
    EXPECT_EQ(a.prediction.result_code, c.result);
    EXPECT_EQ(a.prediction.dialog, c.dialog);
    EXPECT_EQ(a.prediction.message, c.message);
    EXPECT_EQ(a.prediction.record_count, c.record_count);
  }
}

// The bytes may arrive in pieces of any size: one byte at a time cuts every
// CR LF and every end-of-file mark from what comes before it.
TEST(Inspect, SameAnswerHoweverTheBytesArrive) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // The rendered JSON stands for the analysis, so one comparison covers whatever fields the
    // report carries.
    const std::string whole = JsonLine(RenderJson(Read(c.file, c.kind), "in.dat"));
    // A transfer line takes 249 bytes with LF and 250 with CR LF. Pieces of 250 therefore end
    // where such a CR LF line ends, the first piece of 249 ends between its CR and LF, and the
    // first of 251 takes one byte of the next line.
    for (size_t piece : {1, 2, 3, 7, 249, 250, 251}) {
      EXPECT_EQ(JsonLine(RenderJson(Read(c.file, c.kind, piece), "in.dat")), whole)
          << "pieces of " << piece;
    }
  }
}

TEST(Inspect, ShapeAndStructure) {
  const auto H = TransferHeader(), D1 = TransferData(1);
  // No header: one is inserted, so the trailers' counts are raised by one.
  const std::string file = D1 + "\r\n" + TransferTrailer(2) + "\n" + D1.substr(0, 20) + "\r\n" +
                           H + "\r\n" + TransferTrailer(4) + "\r\n" + D1 + "   \x1A";
  // The six lines are data, a trailer stating 2, 20 characters of data, a header, a trailer
  // stating 4, and data with three blanks and an end-of-file mark.
  const Analysis a = Read(file, kT);
  const Shape& s = a.shape;
  EXPECT_EQ(s.bytes, file.size());
  EXPECT_EQ(s.lines, 6u);
  EXPECT_EQ(s.readable_lines, 6u);
  EXPECT_EQ(s.crlf, 4u);
  EXPECT_EQ(s.lf, 1u);
  EXPECT_EQ(s.cr_only, 0u);
  EXPECT_TRUE(s.last_line_unended);
  EXPECT_TRUE(s.eof_mark);
  // 248 characters and three blanks; the 0x1A is not part of the line.
  EXPECT_EQ(s.longest.length, 251u);
  EXPECT_EQ(s.longest.line, 6u);
  EXPECT_EQ(s.shortest.length, 20u);
  EXPECT_EQ(s.shortest.line, 3u);
  const Structure& st = a.structure;
  // The inserted header has no line in the file and is not listed.
  EXPECT_EQ(st.header_lines, std::vector<uint64_t>{4});
  ASSERT_EQ(st.trailers.size(), 2u);
  EXPECT_EQ(st.trailers[0].line, 2u);
  EXPECT_EQ(st.trailers[0].stated, "00000002");
  EXPECT_EQ(st.trailers[0].records, 3u);
  EXPECT_EQ(st.trailers[0].compared, "00000003");
  EXPECT_EQ(st.trailers[1].records, 6u);
  // A transfer file's trailers are not summed: the second states 4, and the inserted header makes
  // it 5. Result trailers are, as the row with two of them shows.
  EXPECT_EQ(st.trailers[1].compared, "00000005");
  EXPECT_EQ(st.records_after_last_trailer, 1u);
  EXPECT_TRUE(a.prediction.header_inserted);
  // A trailer anywhere is enough, even though a record follows the last one.
  EXPECT_FALSE(a.prediction.trailer_generated);
  EXPECT_EQ(a.prediction.trailer_record_count, "00000005");
  // Six lines and the inserted header, against the 5 of the last trailer, so the counts differ.
  EXPECT_EQ(a.prediction.record_count, 7u);
  EXPECT_EQ(a.prediction.reason, Reason::kCountsDiffer);
}

// The reader's rules at the end of the file: a final 0x1A is no data, and
// a last line without LF loses one final CR; what is left must be a whole
// record.
TEST(Inspect, EndOfFile) {
  const auto H = TransferHeader();
  struct End {
    const char* name;
    std::string tail;  // after a header line
    uint64_t lines;
    bool eof_mark;
    Reason reason;
  };
  // The mark comes off first and the CR after it, so a record followed by CR and 0x1A is whole
  // again. Only one mark comes off: of two, the first stays as a line of one character without LF,
  // which cannot be read. The same character before an LF is merely a short line, filled with
  // blanks.
  const std::vector<End> ends = {
      {"0x1A alone after the last line end", "\x1A", 1, true, Reason::kVerified},
      {"CR alone: an empty line without LF", "\r", 2, false, Reason::kUnreadable},
      {"CR and 0x1A", "\r\x1A", 2, true, Reason::kUnreadable},
      {"0x1A before the line end is data", "\x1A\n", 2, false, Reason::kVerified},
      {"two marks: the first is a cut line", "\x1A\x1A", 2, true, Reason::kUnreadable},
      {"a whole record, CR and mark", H + "\r\x1A", 2, true, Reason::kVerified},
  };
  for (const End& e : ends) {
    SCOPED_TRACE(e.name);
    // The header line is sound and a missing trailer is generated, so the tail alone decides
    // between kVerified and kUnreadable.
    const Analysis a = Read(H + "\r\n" + e.tail, kT);
    EXPECT_EQ(a.shape.lines, e.lines);
    EXPECT_EQ(a.shape.eof_mark, e.eof_mark);
    EXPECT_EQ(a.prediction.reason, e.reason);
  }
}

// Lines longer than a chunk: only what they hold is kept.
TEST(Inspect, LinesLongerThanAChunk) {
  // More than two chunks, so the line is spread over at least three reads.
  const std::string blanks(2 * kChunkSize + 3, ' ');
  const auto H = TransferHeader();
  Analysis a = Read(Lines({H, H + blanks, TransferTrailer(3)}), kT);
  // One finding for the line, however many blanks it has; the reader drops them and the run still
  // verifies.
  EXPECT_EQ(a.totals[size_t(FindingKind::kBlanksPastRecord)], 1u);
  EXPECT_EQ(a.prediction.result_code, 'U');
  a = Read(Lines({H, H + blanks + "X\x01", TransferTrailer(3)}), kT);
  ASSERT_EQ(a.findings[size_t(FindingKind::kDataPastRecord)].size(), 1u);
  const Finding& p = a.findings[size_t(FindingKind::kDataPastRecord)][0];
  // X stands after the 248 columns of the record and all the blanks, and columns count from 1.
  EXPECT_EQ(p.column, 248 + blanks.size() + 1);
  // The finding keeps the raw bytes; they are escaped only when Describe() puts them into words.
  EXPECT_EQ(p.found, "X\x01");
  EXPECT_EQ(a.prediction.message,
            "VERIFICATION ERROR: Reading record 2 of VQR Transfer file!\r\n\r\nReturn Code: 04");
}

// RecordCount holds eight digits: the record past them ends the run, and
// so does a trailer that would need to be generated past them. Files that
// long (25 GB) are fed to the models as records alone.
TEST(Inspect, CountsStopAtEightDigits) {
  // As wide as the count field that Inspector::Line() passes with each record, and blank because
  // none of these records is a trailer.
  const std::string_view no_count = "        ";
  const std::string too_many =
      "VERIFICATION ERROR: Too many records in VQR Transfer file!\r\n\r\n"
      "At most 99,999,999 records can be counted." + kNul;
  // Two ways past the limit: the first number fits exactly and End() fails on the trailer it has
  // to add, while in the second the last record is itself one too many.
  for (uint64_t records : {kMaxRecordCount, kMaxRecordCount + 1}) {
    SCOPED_TRACE(records);
    std::unique_ptr<Model> m = MakeTransferModel();
    // The header is record 1, so none is inserted, and the loop from 1 brings the total to
    // `records`.
    m->Record('H', no_count, true);
    for (uint64_t i = 1; i < records; ++i) m->Record('D', no_count, true);
    const Prediction p = m->End();
    EXPECT_EQ(p.reason, Reason::kTooManyRecords);
    EXPECT_EQ(p.message, too_many);
    EXPECT_EQ(p.record_count, kMaxRecordCount);
  }
  std::unique_ptr<Model> m = MakeResultModel();
  // The `<=` feeds one record past the limit. A result file gets no header or trailer added, so
  // the overrun has to come from the records.
  for (uint64_t i = 0; i <= kMaxRecordCount; ++i) m->Record('D', no_count, true);
  const Prediction p = m->End();
  EXPECT_EQ(p.message, "VERIFICATION ERROR: Too many records in VQR Result file!\r\n\r\n"
                       "At most 99,999,999 records can be counted." + kNul);
  // The record that breaks the limit is not counted.
  EXPECT_EQ(p.record_count, kMaxRecordCount);
}

TEST(Inspect, ReadsAFileDescriptor) {
  const std::string file = Lines({TransferHeader(), TransferData(1)});
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
  // FdSource reads the descriptor and not the stream, so bytes still in the stdio buffer would be
  // missed.
  std::fflush(f);
  // Writing left the file offset at the end, where the first read would find nothing.
  std::rewind(f);
  FdSource source(fileno(f));
  const Analysis a = Inspect(source, kT);
  // FdSource does not close the descriptor, so this is its one close.
  std::fclose(f);
  EXPECT_EQ(a.read_error, "");
  EXPECT_EQ(a.shape.bytes, file.size());
  // The header, the data record and the generated trailer.
  EXPECT_EQ(a.prediction.record_count, 3u);
}

TEST(Inspect, ReadFailureVoidsThePrediction) {
  // No open descriptor is negative, so the first read fails with EBADF.
  FdSource source(-1);
  const Analysis a = Inspect(source, kT);
  // The wording is that of strerror(), which FdSource passes on unchanged.
  EXPECT_EQ(a.read_error, "Bad file descriptor");
  EXPECT_NE(RenderText(a, "x").find("x: error: the file could not be read after 0 bytes: "
                                    "Bad file descriptor; no prediction\n"),
            std::string::npos);
  // Null instead of an object with default values, which could be taken for a real prediction.
  EXPECT_TRUE(RenderJson(a, "x")["prediction"].is_null());
}

}  // namespace
}  // namespace vqrvfy::inspect
