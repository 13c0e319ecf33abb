// `vqrvfy verify FILE`: one run of the module as a host makes it.
#ifndef VQRVFY_CLI_VERIFY_VERIFY_COMMAND_H_
#define VQRVFY_CLI_VERIFY_VERIFY_COMMAND_H_

#include "cli/args/command_line.h"

namespace vqrvfy::cli {

// Returns the exit status.
int RunVerify(const CommandLine& command_line);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_VERIFY_VERIFY_COMMAND_H_
