// The options of the command line, one table for the parser and the help
// alike: the help names exactly the options the parser takes.
#ifndef VQRVFY_CLI_ARGS_OPTIONS_H_
#define VQRVFY_CLI_ARGS_OPTIONS_H_

#include <span>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace vqrvfy::cli {

// The command an option belongs to.
// kVerify's options belong to submit too, which verifies first.
enum class Scope { kEvery, kVerify, kInspect, kSettings, kSubmit, kReceipts, kConfig };

struct ParseState;  // a parse in progress (command_line.cc)

struct CommandOption {
  std::string_view flag;        // "--server"
  std::string_view short_flag;  // "-C", or empty
  std::string_view value;       // the value as the help names it; empty: none
  Scope scope;
  std::string_view about;       // the help's explanation
  // Takes the option, named as typed, with its value; the reason when it
  // is refused.
  Error (*take)(ParseState* state, const std::string& name, const std::string& value);
};

// Every option, the settings fields (cli/settings/settings_fields.h) aside, in the
// order the help gives them.
std::span<const CommandOption> Options();

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_ARGS_OPTIONS_H_
