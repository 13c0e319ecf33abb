// `vqrvfy receipts [show ID]`: the receipts and attempts in RECEIPTS/.
#ifndef VQRVFY_CLI_RECEIPTS_RECEIPTS_COMMAND_H_
#define VQRVFY_CLI_RECEIPTS_RECEIPTS_COMMAND_H_

#include "cli/args/command_line.h"

namespace vqrvfy::cli {

// Returns the exit status.
int RunReceipts(const CommandLine& command_line);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_RECEIPTS_RECEIPTS_COMMAND_H_
