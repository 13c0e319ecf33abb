// The kinds of finding: how bad each is and what it is called.
#ifndef VQRVFY_INSPECT_FINDINGS_H_
#define VQRVFY_INSPECT_FINDINGS_H_

#include <array>
#include <string_view>

#include "inspect/analysis.h"

namespace vqrvfy::inspect {

// Every kind, most serious first: the order the reports list them in.
constexpr std::array<FindingKind, kFindingKinds> kAllKinds = {
    FindingKind::kDataPastRecord,   FindingKind::kCutLastLine,
    FindingKind::kCrInRecord,       FindingKind::kCrOnlyLineEnd,
    FindingKind::kNotPrintable,
    FindingKind::kTrailerCountNotDigits, FindingKind::kHeaderNotFirst,
    FindingKind::kRecordsAfterTrailer,   FindingKind::kBlanksPastRecord,
    FindingKind::kShortLine,
};

constexpr size_t IndexOf(FindingKind kind) { return static_cast<size_t>(kind); }

Severity SeverityOf(FindingKind kind);
std::string_view SeverityName(Severity severity);  // "error", "warning", "note"
// The kind's key in JSON ("data_past_record").
std::string_view KeyOf(FindingKind kind);
// The kind in words, plural ("lines with data past the record").
std::string_view PluralOf(FindingKind kind);

// Counts one finding of `kind` and returns where to describe it, or null
// when its kind's list is full.
Finding* AddFinding(Analysis* analysis, FindingKind kind, uint64_t line);

}  // namespace vqrvfy::inspect

#endif  // VQRVFY_INSPECT_FINDINGS_H_
