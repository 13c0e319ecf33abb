// What `vqrvfy receipts` lists, as the JSON rows it prints (and reads its
// text lines from): each receipt in brief, and the attempts of the ledger
// that failed, were refused or never ended.
#ifndef VQRVFY_CLI_RECEIPTS_RECEIPTS_LIST_H_
#define VQRVFY_CLI_RECEIPTS_RECEIPTS_LIST_H_

#include <vector>

#include "common/text/json.h"

namespace vqrvfy::cli {

// One receipt in brief: {"id","ended","started","data_file","records",
// "size","target","proof","figures_agree"} (figures_agree: its own
// figures bear its proof out, ProofProblem).
Json ReceiptRow(const Json& receipt);

// The attempts of the ledger (its lines in order) that ended with no
// receipt (neither proven nor accepted unproven), newest first, each
// {"attempt","time","state","started","data_file","target","reason","sent",
// "abandoned"}. state: the end's outcome
// ("failed", "interrupted", "sent, not proven"), "refused" (nothing sent),
// or "never ended" (a start and no end: killed, or still running), then
// with "abandoned" {"time","temporary_removed","said"} where a later
// submit cleaned up after it. time: of the attempt's last line.
Json UnfinishedAttempts(const std::vector<Json>& ledger);

// `value` with each string in it passed through JsonText.
Json Texted(const Json& value);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_RECEIPTS_RECEIPTS_LIST_H_
