// VQRVFY.CONF in the working folder: the defaults of verify and submit, in
// TOML (toml++). Read only when the user running the command owns it and no
// one else may write it, so that a file planted in a shared folder cannot
// redirect a fetch or a send. A password is never kept there.
#ifndef VQRVFY_CLI_CONFIG_CONFIG_FILE_H_
#define VQRVFY_CLI_CONFIG_CONFIG_FILE_H_

#include <optional>
#include <string>
#include <string_view>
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
// a link or no regular file (or cannot be opened) is ignored with a warning
// in *warnings (what, and how to mend it). The reason when a file that is
// read cannot be parsed or holds a key or value it does not take (a
// password among them). A plain folder path in server is made absolute
// against work_dir, where the file is.
Error LoadConfig(const std::string& work_dir, ConfigValues* values,
                 std::vector<std::string>* warnings);

// Puts the values into the command line where no option gave them:
// verify.server when none was given (a plain folder path as LoadConfig
// leaves it, absolute); verify.user (and user_given) when neither --user
// nor a user in --server's URL named one; verify.require_tls when the file
// says true and the server in effect is an ftp:// or ftps:// URL (a folder
// needs no login to protect); submit.send_to when none was given;
// submit.retries when --retries was not given.
void ApplyConfig(const ConfigValues& values, CommandLine* command_line);

// What became of VQRVFY.CONF, for `config show` and `config set`.
enum class ConfigState { kMissing, kRead, kIgnored };
enum class IgnoredBecause {
  kNone,
  kOtherOwner,        // another user owns it
  kWritableByOthers,  // its group or others may write it
  kLink,              // a symbolic link is at the name
  kNotRegularFile,    // a folder, FIFO, device or socket
  kUnreadable,        // it cannot be opened or read
};

struct ConfigFile {
  std::string path;  // work_dir/VQRVFY.CONF
  ConfigState state = ConfigState::kMissing;
  IgnoredBecause ignored = IgnoredBecause::kNone;
  std::string warning;  // kIgnored: why, and what to do
  ConfigValues values;  // kRead: as the file gives them
};

// Reads work_dir/VQRVFY.CONF as LoadConfig does, with the values as the
// file gives them (a relative folder path not yet made absolute). The
// reason when a file that is read cannot be taken, as LoadConfig's.
Error ReadConfigFile(const std::string& work_dir, ConfigFile* file);

// "other_owner", "writable_by_others", "link", "not_regular_file",
// "unreadable"; empty for kNone.
std::string_view IgnoredName(IgnoredBecause why);

// Writes values as work_dir/VQRVFY.CONF (ConfigText), whole, in place of
// what is there (cli/files/replace_file.h): a link at the name is
// replaced, never written through. Mode 0644 less the umask: the file
// holds no secret, and no one else may write it. The reason when it cannot.
Error WriteConfigFile(const std::string& work_dir, const ConfigValues& values);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_CONFIG_CONFIG_FILE_H_
