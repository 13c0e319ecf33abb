// Attempts of earlier submits in this folder that never ended (a run killed
// during its send): each is reported, its temporary removed where this run
// can reach it, and the ledger told, so that it is reported once.
#ifndef VQRVFY_CLI_SUBMIT_LEFTOVERS_H_
#define VQRVFY_CLI_SUBMIT_LEFTOVERS_H_

#include <string>
#include <vector>

#include "cli/credentials/password.h"
#include "cli/receipts/receipt_store.h"
#include "cli/submit/send/sender.h"

namespace vqrvfy::cli {

// Looks at the ledger's open attempts. A temporary is removed only on the
// target this run sends to, with this run's login (`login`, for `target`);
// one elsewhere is named for the user to remove. What was done, one line
// per attempt, in *said; the reason when the ledger cannot be read or
// written.
Error SettleOpenAttempts(ReceiptStore* store, const SendTarget& target, const Login& login,
                         bool require_tls, int deadline_seconds,
                         std::vector<std::string>* said);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_SUBMIT_LEFTOVERS_H_
