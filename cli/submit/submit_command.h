// `vqrvfy submit --send-to REMOTE FILE`: verifies, sends, proves and keeps a receipt.
#ifndef VQRVFY_CLI_SUBMIT_SUBMIT_COMMAND_H_
#define VQRVFY_CLI_SUBMIT_SUBMIT_COMMAND_H_

#include "cli/args/command_line.h"

namespace vqrvfy::cli {

// Returns the exit status.
int RunSubmit(const CommandLine& command_line);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_SUBMIT_SUBMIT_COMMAND_H_
