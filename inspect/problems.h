// The kinds of problem: how bad each is and what it is called.
#ifndef VQRVFY_INSPECT_PROBLEMS_H_
#define VQRVFY_INSPECT_PROBLEMS_H_

#include <array>
#include <string_view>

#include "inspect/analysis.h"

namespace vqrvfy::inspect {

// Every kind, most serious first: the order the reports list them in.
constexpr std::array<ProblemKind, kProblemKinds> kAllKinds = {
    ProblemKind::kDataPastRecord,   ProblemKind::kCutLastLine,
    ProblemKind::kCrInRecord,       ProblemKind::kCrOnlyLineEnd,
    ProblemKind::kNotPrintable,
    ProblemKind::kTrailerCountNotDigits, ProblemKind::kHeaderNotFirst,
    ProblemKind::kRecordsAfterTrailer,   ProblemKind::kBlanksPastRecord,
    ProblemKind::kShortLine,
};

constexpr size_t IndexOf(ProblemKind kind) { return static_cast<size_t>(kind); }

Severity SeverityOf(ProblemKind kind);
std::string_view SeverityName(Severity severity);  // "error", "warning", "note"
// The kind's key in JSON ("data_past_record").
std::string_view KeyOf(ProblemKind kind);
// The kind in words, plural ("lines with data past the record").
std::string_view PluralOf(ProblemKind kind);

// Counts one problem of `kind` and returns where to describe it, or null
// when its kind's list is full.
Problem* AddProblem(Analysis* analysis, ProblemKind kind, uint64_t line);

}  // namespace vqrvfy::inspect

#endif  // VQRVFY_INSPECT_PROBLEMS_H_
