// The help of the command: every command's, or one command's.
#ifndef VQRVFY_CLI_ARGS_HELP_TEXT_H_
#define VQRVFY_CLI_ARGS_HELP_TEXT_H_

#include <string>

#include "cli/args/command_line.h"

namespace vqrvfy::cli {

// The help for `topic`: kVerify or kSettings for that command's options,
// kHelp for the list of commands and every option. No line is wider than
// 80 columns.
std::string HelpText(CommandLine::Command topic);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_ARGS_HELP_TEXT_H_
