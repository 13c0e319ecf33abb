// What a receipt and a ledger line hold, key by key (the tables of
// docs/schemas/receipt.schema.json and ledger.schema.json).
#ifndef VQRVFY_CLI_RECEIPTS_RECEIPT_SHAPES_H_
#define VQRVFY_CLI_RECEIPTS_RECEIPT_SHAPES_H_

#include "common/text/json.h"
#include "platform/error.h"

namespace vqrvfy::cli {

// Why `receipt` is not a receipt, or nothing. in_order: its keys also in
// the order a receipt is written in.
Error ReceiptShapeProblem(const Json& receipt, bool in_order);

// Why `line` is no ledger line of a known event ("start", "temporary",
// "end", "abandoned", "refused"), or nothing. in_order: "schema_version",
// "event", "attempt", "time" and the event's own keys in that order. A
// "refused" line may carry more keys after its own.
Error LedgerLineProblem(const Json& line, bool in_order);

// Where a receipt's own figures do not bear its proof out (the server's
// size or SHA-256 against the bytes sent, the bytes sent against the staged
// file), in words; nothing when they do. For a receipt of the shape above.
Error ProofProblem(const Json& receipt);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_RECEIPTS_RECEIPT_SHAPES_H_
