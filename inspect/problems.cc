/*
 * Ranks and names each kind of problem and records the problems found in an Analysis. The lookups
 * read one table by the kind's index, and a compile-time check holds its rows to that order.
 * AddProblem counts without limit but keeps only the first entries of each kind, so a total can
 * exceed its list.
 */
#include "inspect/problems.h"

namespace vqrvfy::inspect {
namespace {

struct KindInfo {
  ProblemKind kind;
  Severity severity;
  std::string_view key;
  std::string_view plural;
};

constexpr KindInfo kInfo[kProblemKinds] = {
    {ProblemKind::kDataPastRecord, Severity::kError, "data_past_record",
     "lines with data past the record"},
    {ProblemKind::kCutLastLine, Severity::kError, "cut_last_line", "cut last lines"},
    {ProblemKind::kCrInRecord, Severity::kError, "cr_in_record",
     "lines with a CR inside the record"},
    {ProblemKind::kCrOnlyLineEnd, Severity::kWarning, "cr_only_line_end",
     "lines with CRs alone"},
    {ProblemKind::kNotPrintable, Severity::kWarning, "not_printable",
     "lines with bytes not printable"},
    {ProblemKind::kTrailerCountNotDigits, Severity::kWarning, "trailer_count_not_digits",
     "trailer counts not digits"},
    {ProblemKind::kHeaderNotFirst, Severity::kWarning, "header_not_first",
     "headers not first"},
    {ProblemKind::kRecordsAfterTrailer, Severity::kWarning, "records_after_trailer",
     "records after the last trailer"},
    {ProblemKind::kBlanksPastRecord, Severity::kNote, "blanks_past_record",
     "lines with blanks past the record"},
    {ProblemKind::kShortLine, Severity::kNote, "short_line", "short lines"},
};

constexpr bool TableInOrder() {
  for (size_t i = 0; i < kProblemKinds; ++i) {
    // InfoOf indexes without searching, so two swapped rows would give each kind the other's
    // severity and names; here they stop the build instead.
    if (IndexOf(kInfo[i].kind) != i || kAllKinds[i] != kInfo[i].kind) return false;
  }
  return true;
}
static_assert(TableInOrder(), "one row per kind, in the enum's order");

const KindInfo& InfoOf(ProblemKind kind) { return kInfo[IndexOf(kind)]; }

}  // namespace

Severity SeverityOf(ProblemKind kind) { return InfoOf(kind).severity; }

std::string_view SeverityName(Severity severity) {
  switch (severity) {
    case Severity::kError: return "error";
    case Severity::kWarning: return "warning";
    case Severity::kNote: return "note";
  }
  // For a value that matches no case: running off the end here would be undefined.
  return "note";
}

std::string_view KeyOf(ProblemKind kind) { return InfoOf(kind).key; }

std::string_view PluralOf(ProblemKind kind) { return InfoOf(kind).plural; }

// Returns the kept entry for the caller to add details to, or nullptr when the list is full. Use
// the pointer before adding another problem of the same kind, as the vector may then move its
// entries.
Problem* AddProblem(Analysis* analysis, ProblemKind kind, uint64_t line) {
  const size_t i = IndexOf(kind);
  // Counted before the limit is checked, so that problems not kept still show in the total.
  ++analysis->totals[i];
  std::vector<Problem>& kept = analysis->problems[i];
  if (kept.size() >= kKeptPerList) return nullptr;
  Problem& p = kept.emplace_back();
  p.kind = kind;
  p.line = line;
  return &p;
}

}  // namespace vqrvfy::inspect
