// VQRVFY.CONF in the working folder: the defaults of verify and submit, in
// TOML (toml++). Read only when the user running the command owns it and no
// one else may write it, so that a file planted in a shared folder cannot
// redirect a fetch or a send. A password is never kept there.
#ifndef VQRVFY_CLI_CONFIG_CONFIG_FILE_H_
#define VQRVFY_CLI_CONFIG_CONFIG_FILE_H_

#include <optional>
#include <string>
#include <vector>

#include "cli/args/command_line.h"
#include "platform/error.h"

namespace vqrvfy::cli {

constexpr char kConfigFileName[] = "VQRVFY.CONF";

struct ConfigValues {
  std::optional<std::string> server;   // as --server takes it
  std::optional<std::string> user;     // as --user
  std::optional<std::string> send_to;  // as --send-to
  std::optional<bool> require_tls;
  std::optional<int> retries;
};

// Reads work_dir/VQRVFY.CONF. A missing file gives no values and no
// warning; a file that another user owns, that others may write, or that is
// a link or no regular file is ignored with a warning in *warnings (what,
// and how to mend it). The reason when a file that is read cannot be
// parsed or holds a key or value it does not take (a password among them).
Error LoadConfig(const std::string& work_dir, ConfigValues* values,
                 std::vector<std::string>* warnings);

// Puts the values into the command line where no option gave them.
void ApplyConfig(const ConfigValues& values, CommandLine* command_line);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_CONFIG_CONFIG_FILE_H_
