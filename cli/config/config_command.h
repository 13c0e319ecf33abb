// `vqrvfy config show|set`: VQRVFY.CONF, the defaults of verify and submit.
#ifndef VQRVFY_CLI_CONFIG_CONFIG_COMMAND_H_
#define VQRVFY_CLI_CONFIG_CONFIG_COMMAND_H_

#include "cli/args/command_line.h"

namespace vqrvfy::cli {

// Returns the exit status.
int RunConfig(const CommandLine& command_line);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_CONFIG_CONFIG_COMMAND_H_
