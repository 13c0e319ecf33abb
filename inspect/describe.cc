/*
 * Turns a finding or a prediction into one English phrase, switching on its kind or reason. Which
 * fields of a Finding mean something depends on the kind: `found` is read for data past the record
 * and for bad trailer counts, `byte` for unprintable bytes, `count` and `length` where a number is
 * quoted. The bytes in `found` and `byte` go through Quoted() or ByteName(). Line and column are
 * left out, so the caller has to put them in front.
 */
#include "inspect/describe.h"

#include "inspect/escape.h"
#include "inspect/predicted_messages.h"

namespace vqrvfy::inspect {
namespace {

std::string N(uint64_t n) { return Grouped(n); }

// Only 1 takes the singular; 0 takes the plural like 2 does, as in "1 CR" and "2 CRs".
std::string Plural(uint64_t n, const std::string& one, const std::string& many) {
  return N(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string Describe(const Finding& p, size_t rec) {
  switch (p.kind) {
    case FindingKind::kDataPastRecord:
      return "data past the record: expected blanks after column " + N(rec) + ", found " +
             Quoted(p.found) + " in a line of " + N(p.length) +
             " characters; the record cannot be read (status 04)";
    case FindingKind::kCutLastLine:
      return "cut last line: expected " + N(rec) + " characters and a line end, found " +
             N(p.length) + " and the end of the file; the record cannot be read (status 04)";
    // p.count is every lone CR of the line, not only those the module copies; "this one" is the CR
    // at the finding's column.
    case FindingKind::kCrInRecord:
      return "CR inside the record: expected no CR among the record's " + N(rec) +
             " characters, found " + Plural(p.count, "CR", "CRs") +
             " alone; the module copies this one into the upload file, whose line breaks "
             "there, and the command's own check refuses the file";
    case FindingKind::kCrOnlyLineEnd:
      return "CR without LF: expected CR LF or LF to end a line, found " +
             Plural(p.count, "CR", "CRs") + " alone; the reader keeps them in this line";
    case FindingKind::kNotPrintable:
      return "byte not printable: expected printable characters, found " + ByteName(p.byte) +
             " (" + Plural(p.count, "such byte", "such bytes") + " in the line)";
    case FindingKind::kTrailerCountNotDigits:
      return "trailer count not digits: expected 8 digits, found " + Quoted(p.found) +
             "; it never equals the records counted";
    case FindingKind::kHeaderNotFirst:
      return "header not first: expected a header at line 1 only, found one here; it is "
             "counted as a record";
    case FindingKind::kRecordsAfterTrailer:
      return "records after the last trailer: expected the trailer last, found " +
             Plural(p.count, "record", "records") + " from here on; they are counted";
    case FindingKind::kBlanksPastRecord:
      return "line longer than a record: expected " + N(rec) + " characters, found " +
             N(p.length) + ", blanks past the record; the reader drops them";
    case FindingKind::kShortLine:
      return "short line: expected " + N(rec) + " characters, found " + N(p.length) +
             "; the reader fills the record with blanks";
  }
  // Each kind in kAllKinds has returned above. With no default label, compilers can warn when a
  // new kind has no case.
  return "problem";
}

// Without a NUL, find() gives npos and substr() takes the whole message.
std::string ShownMessage(const Prediction& p) {
  return p.message.substr(0, p.message.find('\0'));
}

std::string DescribeReason(const Prediction& p) {
  switch (p.reason) {
    case Reason::kVerified: return "verified: the upload file is written";
    case Reason::kCounted: return "counted: the trailers' counts match the records";
    // This reason belongs to the first record, so the text needs no line number.
    case Reason::kEmpty:
      return "the first record could not be read (status " + p.status + ")";
    case Reason::kUnreadable:
      return "record " + std::to_string(p.stopped_at_line) + " could not be read (status " + p.status + ")";
    case Reason::kTooManyRecords: return "more than 99,999,999 records";
    case Reason::kTrailerCountTooLarge: return "a trailer's count is too large to add to";
    case Reason::kCountsDiffer: return "the trailer count differs from RecordCount";
  }
  return "";
}

}  // namespace vqrvfy::inspect
