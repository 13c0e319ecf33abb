// `vqrvfy verify FILE`: one run of the module as a host makes it.
#ifndef VQRVFY_TOOLS_VERIFY_COMMAND_H_
#define VQRVFY_TOOLS_VERIFY_COMMAND_H_

#include "tools/command_line.h"

namespace vqrvfy::cli {

// Returns the exit status.
int RunVerify(const CommandLine& command_line);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_TOOLS_VERIFY_COMMAND_H_
