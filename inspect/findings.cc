/*
 * Maps each kind of finding to its severity, JSON key and plural, and adds findings to an
 * Analysis. The names come from one table indexed by the enum's value, whose order is checked at
 * compile time. AddFinding() counts without limit but keeps only the first kKeptPerList of a kind.
 */
#include "inspect/findings.h"

namespace vqrvfy::inspect {
namespace {

struct KindInfo {
  FindingKind kind;
  Severity severity;
  std::string_view key;
  std::string_view plural;
};

constexpr KindInfo kInfo[kFindingKinds] = {
    {FindingKind::kDataPastRecord, Severity::kError, "data_past_record",
     "lines with data past the record"},
    {FindingKind::kCutLastLine, Severity::kError, "cut_last_line", "cut last lines"},
    {FindingKind::kCrInRecord, Severity::kError, "cr_in_record",
     "lines with a CR inside the record"},
    {FindingKind::kCrOnlyLineEnd, Severity::kWarning, "cr_only_line_end",
     "lines with CRs alone"},
    {FindingKind::kNotPrintable, Severity::kWarning, "not_printable",
     "lines with bytes not printable"},
    {FindingKind::kTrailerCountNotDigits, Severity::kWarning, "trailer_count_not_digits",
     "trailer counts not digits"},
    {FindingKind::kHeaderNotFirst, Severity::kWarning, "header_not_first",
     "headers not first"},
    {FindingKind::kRecordsAfterTrailer, Severity::kWarning, "records_after_trailer",
     "records after the last trailer"},
    {FindingKind::kBlanksPastRecord, Severity::kNote, "blanks_past_record",
     "lines with blanks past the record"},
    {FindingKind::kShortLine, Severity::kNote, "short_line", "short lines"},
};

// If kFindingKinds grows without a new row, the last row is zeroed, its kind no longer matches its
// index and the build stops.
constexpr bool TableInOrder() {
  for (size_t i = 0; i < kFindingKinds; ++i) {
    if (IndexOf(kInfo[i].kind) != i || kAllKinds[i] != kInfo[i].kind) return false;
  }
  return true;
}
static_assert(TableInOrder(), "one row per kind, in the enum's order");

// Plain indexing is enough because row i is known to hold kind i.
const KindInfo& InfoOf(FindingKind kind) { return kInfo[IndexOf(kind)]; }

}  // namespace

Severity SeverityOf(FindingKind kind) { return InfoOf(kind).severity; }

std::string_view SeverityName(Severity severity) {
  switch (severity) {
    case Severity::kError: return "error";
    case Severity::kWarning: return "warning";
    case Severity::kNote: return "note";
  }
  return "note";
}

std::string_view KeyOf(FindingKind kind) { return InfoOf(kind).key; }

std::string_view PluralOf(FindingKind kind) { return InfoOf(kind).plural; }

Finding* AddFinding(Analysis* analysis, FindingKind kind, uint64_t line) {
  const size_t i = IndexOf(kind);
  // Counted before the limit is checked, so the total stays right when the list is full.
  ++analysis->totals[i];
  std::vector<Finding>& kept = analysis->findings[i];
  if (kept.size() >= kKeptPerList) return nullptr;
  Finding& p = kept.emplace_back();
  p.kind = kind;
  p.line = line;
  // The pointer goes into the vector and holds only until the next finding of this kind is added.
  return &p;
}

}  // namespace vqrvfy::inspect
