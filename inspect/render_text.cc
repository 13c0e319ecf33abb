/*
 * Writes the report for people as lines of text, each starting with the file's name. A Report is
 * made for one rendering: Render calls the section methods in turn, and they append to one string
 * through Say and SayAt. The sections share no other changing state, so their order in Render is
 * simply the order on the page. Lists are cut at kTextPerKind, while the counts beside them come
 * from the exact totals.
 */
#include "inspect/render_text.h"

#include <algorithm>

#include "inspect/describe.h"
#include "inspect/escape.h"
#include "inspect/predicted_messages.h"
#include "inspect/findings.h"

namespace vqrvfy::inspect {
namespace {

// Counts and sizes are grouped (1,234); line numbers are not.
std::string N(uint64_t n) { return Grouped(n); }

std::string Plural(uint64_t n, const std::string& one, const std::string& many) {
  return N(n) + " " + (n == 1 ? one : many);
}

// Holds a reference to the Analysis, which must outlive it. The name is escaped once, for all
// lines. out_ is never cleared, so a second Render would repeat the report.
class Report {
 public:
  Report(const Analysis& a, std::string_view name) : a_(a), name_(Escaped(name)) {}
  std::string Render();

 private:
  // The text goes in as it is, so bytes from the file must be escaped before they get here.
  void Say(const std::string& text) { out_ += name_ + ": " + text + "\n"; }
  void SayAt(uint64_t line, uint64_t column, const std::string& text);
  void Findings();
  void Shape();
  void Headers();
  void Trailers();
  void Prediction();
  void Totals();

  const Analysis& a_;
  std::string name_;
  std::string out_;
};

std::string Report::Render() {
  Findings();
  Shape();
  Headers();
  Trailers();
  if (a_.read_error.empty()) {
    Prediction();
  } else {
    // The size tells how far the reading came. The sections above and the totals below are still
    // written.
    Say("error: the file could not be read after " + Plural(a_.shape.bytes, "byte", "bytes") +
        ": " + Escaped(a_.read_error) + "; no prediction");
  }
  Totals();
  return out_;
}

// Line and column are written without commas, 1501 and not 1,501, to keep the FILE:LINE form.
// Column 0 means none, as for trailers.
void Report::SayAt(uint64_t line, uint64_t column, const std::string& text) {
  out_ += name_ + ":" + std::to_string(line);
  if (column > 0) out_ += ":" + std::to_string(column);
  out_ += ": " + text + "\n";
}

void Report::Findings() {
  for (FindingKind kind : kAllKinds) {
    const std::vector<Finding>& kept = a_.findings[IndexOf(kind)];
    const uint64_t total = a_.totals[IndexOf(kind)];
    // The kept findings can be fewer than the total, so the remainder is taken from the total:
    // 1,500 short lines with 20 shown leave 1,480.
    const size_t shown = std::min(kept.size(), kTextPerKind);
    const std::string severity(SeverityName(SeverityOf(kind)));
    for (size_t i = 0; i < shown; ++i) {
      SayAt(kept[i].line, kept[i].column,
            severity + ": " + Describe(kept[i], a_.record_length));
    }
    if (total > shown) Say("... and " + N(total - shown) + " more " + std::string(PluralOf(kind)));
  }
}

void Report::Shape() {
  // Inside the class, Shape is the method, so the type needs its namespace.
  const inspect::Shape& s = a_.shape;
  std::string t = "shape: " + Plural(s.lines, "line", "lines") + " (" + N(s.readable_lines) +
                  " readable as records), " + Plural(s.bytes, "byte", "bytes") +
                  "; line ends: " + N(s.crlf) + " CR LF, " + N(s.lf) + " LF, " + N(s.cr_only) +
                  " CR alone";
  if (s.last_line_unended) t += "; the last line has no line end";
  if (s.eof_mark) t += "; an end-of-file mark 0x1A at the end";
  if (s.lines > 0) {
    t += "; longest line " + N(s.longest.length) + " characters (line " +
         std::to_string(s.longest.line) + "), shortest " + N(s.shortest.length) + " (line " +
         std::to_string(s.shortest.line) + ")";
  }
  Say(t);
}

// Builds the whole structure line, the trailers' total included; Trailers then adds a line for
// each trailer shown.
void Report::Headers() {
  const Structure& s = a_.structure;
  std::string t = std::string("structure: ") +
                  (a_.kind == FileKind::kTransfer ? "transfer" : "result") +
                  " file, records of " + N(a_.record_length) + " characters; ";
  if (s.header_total == 0) {
    t += "no header";
  } else {
    t += Plural(s.header_total, "header", "headers") + " at line";
    const size_t shown = std::min(s.header_lines.size(), kTextPerKind);
    for (size_t i = 0; i < shown; ++i) {
      t += (i == 0 ? " " : ", ") + std::to_string(s.header_lines[i]);
    }
    if (s.header_total > shown) t += ", ... and " + N(s.header_total - shown) + " more";
  }
  t += "; " + (s.trailer_total == 0 ? std::string("no trailer")
                                    : Plural(s.trailer_total, "trailer", "trailers"));
  if (s.trailer_total > 0) {
    t += "; " + Plural(s.records_after_last_trailer, "record", "records") +
         " after the last trailer";
  }
  Say(t);
}

void Report::Trailers() {
  const Structure& s = a_.structure;
  const size_t shown = std::min(s.trailers.size(), kTextPerKind);
  for (size_t i = 0; i < shown; ++i) {
    const Trailer& t = s.trailers[i];
    std::string what = "trailer: states " + Quoted(t.stated);
    // The number compared need not be the one stated: in a transfer file with an inserted header,
    // TakeTrailer turns 00000003 into 00000004.
    if (t.taken) {
      what += "; TrailerRecordCount becomes " + Quoted(t.compared) + " with RecordCount at " +
              N(t.records);
    } else {
      what += "; the verification ends without taking it";
    }
    SayAt(t.line, 0, what);
  }
  if (s.trailer_total > shown) Say("... and " + N(s.trailer_total - shown) + " more trailers");
}

void Report::Prediction() {
  const inspect::Prediction& p = a_.prediction;
  // With these reasons the records were read to the end and the counts compared. The others stop
  // the verification earlier, so no comparison may be reported for them.
  const bool to_the_end = p.reason == Reason::kVerified || p.reason == Reason::kCounted ||
                          p.reason == Reason::kCountsDiffer;
  // An empty file has no first record to describe.
  if (a_.kind == FileKind::kTransfer && p.reason != Reason::kEmpty) {
    Say(p.header_inserted ? "verification: the first record is not a header: one is inserted "
                            "ahead of it and each trailer's count is raised by one"
                          : "verification: the first record is the header");
  }
  if (a_.kind == FileKind::kTransfer && to_the_end) {
    Say(p.trailer_generated ? "verification: no trailer: one is generated with RecordCount"
                            : "verification: the last trailer's count is compared");
  }
  if (to_the_end) {
    Say("verification: TrailerRecordCount " + Quoted(p.trailer_record_count) +
        " against RecordCount " + N(p.record_count) + ": " +
        (p.reason == Reason::kCountsDiffer ? "different" : "equal"));
  }
  // The leading std::string makes each + join text; a literal plus a char would move a pointer
  // instead.
  Say(std::string("outcome: ResultCode '") + p.result_code + "', RecordCount " +
      N(p.record_count) + ": " + DescribeReason(p));
  Say(p.dialog ? "outcome: error dialog: " + Quoted(ShownMessage(p)) : "outcome: no error dialog");
  if (a_.kind == FileKind::kTransfer && p.result_code == 'U') {
    Say(p.check_passes
            ? "outcome: the command's own check of the upload file passes"
            : "outcome: the command's own check refuses the upload file: line " +
                  std::to_string(p.check_line) + " has a CR at column " +
                  std::to_string(p.check_column) +
                  " inside its record, which the module copies there; the file is not "
                  "ready to send");
  }
  // Written whatever the outcome: the prediction holds under these conditions.
  Say("outcome: for file type '1', a provider in the FEIN table, settings without control "
      "bytes, a short working folder and no I/O fault");
}

// The three severities are always given, 0 included, while a kind is named only when it occurred.
// Severity values serve as indexes, so error, warning and note must stay 0, 1 and 2.
void Report::Totals() {
  uint64_t by_severity[3] = {0, 0, 0};
  std::string kinds;
  for (FindingKind kind : kAllKinds) {
    const uint64_t n = a_.totals[IndexOf(kind)];
    by_severity[static_cast<int>(SeverityOf(kind))] += n;
    if (n > 0) kinds += "; " + std::string(PluralOf(kind)) + ": " + N(n);
  }
  if (a_.not_printable_bytes > 0) kinds += "; bytes not printable: " + N(a_.not_printable_bytes);
  Say("totals: " + Plural(by_severity[0], "error", "errors") + ", " +
      Plural(by_severity[1], "warning", "warnings") + ", " +
      Plural(by_severity[2], "note", "notes") + kinds);
}

}  // namespace

// The Report lasts only for this expression; Render returns a copy of its text.
std::string RenderText(const Analysis& analysis, std::string_view file_name) {
  return Report(analysis, file_name).Render();
}

}  // namespace vqrvfy::inspect
