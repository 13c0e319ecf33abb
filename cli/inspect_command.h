// vqrvfy inspect FILE: what a data file holds and what a verification of
// it would end in, read without settings, server or writing anything.
#ifndef VQRVFY_CLI_INSPECT_COMMAND_H_
#define VQRVFY_CLI_INSPECT_COMMAND_H_

#include "cli/args/command_line.h"

namespace vqrvfy::cli {

// Exit status 0 when the file would verify ('U', or ' ' for a result file
// whose counts agree), 1 when it would not or cannot be read.
int RunInspect(const CommandLine& cl);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_INSPECT_COMMAND_H_
