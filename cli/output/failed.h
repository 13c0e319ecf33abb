// How a step of the command fails. A step returns Error (platform/error.h),
// the reason or nothing, when each of its failures ends the command alike;
// one whose failures end it with different exit statuses returns
// std::optional<Failed>, each reason with its status. Only the top of a
// command (its Run function, main) turns either into an exit status.
#ifndef VQRVFY_CLI_OUTPUT_FAILED_H_
#define VQRVFY_CLI_OUTPUT_FAILED_H_

#include <string>

namespace vqrvfy::cli {

struct Failed {
  int status;  // kExitFailed or kExitUsage (cli/args/command_line.h)
  std::string reason;
};

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_OUTPUT_FAILED_H_
