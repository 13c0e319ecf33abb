/*
 * Turns a finished Analysis into the JSON report without changing it. RenderJson asks one helper
 * for each larger part and puts the results under fixed keys; the helpers share nothing but the
 * Analysis they read. A finding leaves out the optional keys that do not apply to it, while
 * trailers and the prediction keep theirs and hold null. When the Analysis carries a read error,
 * that error is reported and the prediction is null.
 */
#include "inspect/render_json.h"

#include <algorithm>
#include <string>
#include <vector>

#include "inspect/describe.h"
#include "inspect/findings.h"

namespace vqrvfy::inspect {
namespace {


Json LengthAt(const LineLength& l) {
  if (l.line == 0) return nullptr;
  return Json{{"length", l.length}, {"line", l.line}};
}

Json ShapeJson(const Shape& s) {
  Json j;
  j["bytes"] = s.bytes;
  j["lines"] = s.lines;
  j["readable_lines"] = s.readable_lines;
  j["line_ends"] = Json{{"crlf", s.crlf}, {"lf", s.lf}, {"cr_only", s.cr_only}};
  j["last_line_has_line_end"] = !s.last_line_unended;
  j["eof_mark"] = s.eof_mark;
  j["longest"] = LengthAt(s.longest);
  j["shortest"] = LengthAt(s.shortest);
  return j;
}

Json StructureJson(const Structure& s) {
  Json trailers = Json::array();
  for (const Trailer& t : s.trailers) {
    Json j{{"line", t.line}, {"stated", JsonText(t.stated)}, {"digits", t.digits},
           {"taken", t.taken}};
    // A trailer the verification never took has no counts to give. Wrapping both arms in Json
    // gives the conditional one type.
    j["record_count"] = t.taken ? Json(t.records) : Json(nullptr);
    j["trailer_record_count"] = t.taken ? JsonText(t.compared) : Json(nullptr);
    trailers.push_back(std::move(j));
  }
  Json j;
  j["headers"] = Json{{"total", s.header_total}, {"lines", s.header_lines}};
  j["trailers"] = Json{{"total", s.trailer_total}, {"list", trailers}};
  j["records_after_last_trailer"] = s.records_after_last_trailer;
  return j;
}

Json FindingJson(const Finding& p, size_t record_length) {
  Json j;
  j["line"] = p.line;
  if (p.column > 0) j["column"] = p.column;
  j["severity"] = std::string(SeverityName(SeverityOf(p.kind)));
  j["kind"] = std::string(KeyOf(p.kind));
  j["length"] = p.length;
  if (p.count > 0) j["count"] = p.count;
  // Zero is a byte value like any other, so the kind decides here and not a test against 0.
  if (p.kind == FindingKind::kNotPrintable) j["byte"] = p.byte;
  if (!p.found.empty()) j["found"] = JsonText(p.found);
  j["message"] = JsonText(Describe(p, record_length));
  return j;
}

// The first kJsonFindings in file order: each kind keeps its first
// kKeptPerList, which holds all of its share of them.
Json FindingsJson(const Analysis& a) {
  std::vector<const Finding*> all;
  for (const std::vector<Finding>& kept : a.findings) {
    for (const Finding& p : kept) all.push_back(&p);
  }
  // The lists come one kind after another; sorting by line brings them into file order, and a
  // stable sort keeps two findings on one line in the order of their kinds. The cut must come
  // after the sort, or later kinds would be lost whatever their lines.
  std::stable_sort(all.begin(), all.end(),
                   [](const Finding* x, const Finding* y) { return x->line < y->line; });
  if (all.size() > kJsonFindings) all.resize(kJsonFindings);
  Json list = Json::array();
  for (const Finding* p : all) list.push_back(FindingJson(*p, a.record_length));
  return list;
}

std::string_view ReasonKey(Reason r) {
  switch (r) {
    case Reason::kVerified: return "verified";
    case Reason::kCounted: return "counted";
    case Reason::kEmpty: return "empty";
    case Reason::kUnreadable: return "unreadable";
    case Reason::kTooManyRecords: return "too_many_records";
    case Reason::kTrailerCountTooLarge: return "trailer_count_too_large";
    case Reason::kCountsDiffer: return "counts_differ";
  }
  return "";
}

Json PredictionJson(const Prediction& p) {
  Json j;
  // A string of one character, so that ' ' and 'U' are written as text.
  j["result_code"] = std::string(1, p.result_code);
  j["reason"] = std::string(ReasonKey(p.reason));
  j["record_count"] = p.record_count;
  j["trailer_record_count"] = JsonText(p.trailer_record_count);
  j["header_inserted"] = p.header_inserted;
  j["trailer_generated"] = p.trailer_generated;
  j["stopped_at_record"] = p.stopped_at_line > 0 ? Json(p.stopped_at_line) : Json(nullptr);
  j["status"] = p.status.empty() ? Json(nullptr) : Json(p.status);
  // The text as ErrorMessage holds it, a final NUL included; null: no
  // error dialog.
  j["message"] = p.dialog ? JsonText(ShownMessage(p)) : Json(nullptr);
  return j;
}

// The command's own check after 'U' on a transfer file; null otherwise.
Json CheckJson(const Analysis& a) {
  const Prediction& p = a.prediction;
  if (a.kind != FileKind::kTransfer || p.result_code != 'U') return nullptr;
  Json j;
  j["passes"] = p.check_passes;
  j["line"] = p.check_passes ? Json(nullptr) : Json(p.check_line);
  j["column"] = p.check_passes ? Json(nullptr) : Json(p.check_column);
  return j;
}

// Severity values index by_severity, 0 for errors, 1 for warnings and 2 for notes, so they must
// keep that order. The counts come from a.totals and not from the kept findings, so the caps on
// the lists do not lower them. Kinds that did not occur are listed with 0.
Json TotalsJson(const Analysis& a) {
  uint64_t by_severity[3] = {0, 0, 0};
  Json kinds;
  for (FindingKind kind : kAllKinds) {
    const uint64_t n = a.totals[IndexOf(kind)];
    by_severity[static_cast<int>(SeverityOf(kind))] += n;
    kinds[std::string(KeyOf(kind))] = n;
  }
  Json j;
  j["problems"] = by_severity[0] + by_severity[1] + by_severity[2];
  j["errors"] = by_severity[0];
  j["warnings"] = by_severity[1];
  j["notes"] = by_severity[2];
  j["by_kind"] = std::move(kinds);
  j["not_printable_bytes"] = a.not_printable_bytes;
  return j;
}

}  // namespace

Json RenderJson(const Analysis& a, std::string_view file_name) {
  Json j;
  j["file"] = JsonText(file_name);
  j["kind"] = a.kind == FileKind::kTransfer ? "transfer" : "result";
  j["record_length"] = a.record_length;
  j["shape"] = ShapeJson(a.shape);
  j["structure"] = StructureJson(a.structure);
  Json findings = FindingsJson(a);
  // The size is read before the list is moved away on the next line.
  j["problems_listed"] = findings.size();
  j["problems"] = std::move(findings);
  j["totals"] = TotalsJson(a);
  if (a.read_error.empty()) {
    j["prediction"] = PredictionJson(a.prediction);
    // own_check sits inside the prediction, so it is set after PredictionJson's object is in
    // place; that assignment would overwrite it.
    j["prediction"]["own_check"] = CheckJson(a);
  } else {
    j["prediction"] = nullptr;
    j["read_error"] = JsonText(a.read_error);
  }
  return j;
}

}  // namespace vqrvfy::inspect
