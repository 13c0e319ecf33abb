// `vqrvfy settings show|init|set`: reads, creates and edits FTPQDA.CFG.
#ifndef VQRVFY_TOOLS_SETTINGS_COMMAND_H_
#define VQRVFY_TOOLS_SETTINGS_COMMAND_H_

#include "tools/command_line.h"

namespace vqrvfy::cli {

// Returns the exit status.
int RunSettings(const CommandLine& command_line);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_TOOLS_SETTINGS_COMMAND_H_
