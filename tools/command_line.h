// The command line of vqrvfy: commands, options and the help text.
#ifndef VQRVFY_TOOLS_COMMAND_LINE_H_
#define VQRVFY_TOOLS_COMMAND_LINE_H_

#include <string>
#include <utility>
#include <vector>

namespace vqrvfy::cli {

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

struct VerifyOptions {
  std::string file;
  bool result_file = false;  // Mode '2' instead of '1'
  char file_type = '1';
  std::string server;        // as given; empty: the default folder
  std::string user;
  bool user_given = false;
  bool require_tls = false;
  bool json = false;
};

struct SettingsOptions {
  std::string action;  // "show", "init" or "set"
  bool force = false;
  bool json = false;
  // Fields to write, as named on the command line ("ftp-id", ...), in order.
  std::vector<std::pair<std::string, std::string>> fields;
};

struct CommandLine {
  enum class Command { kHelp, kVersion, kVerify, kSettings };
  Command command = Command::kHelp;
  std::string directory;  // -C DIR; empty: the current folder
  VerifyOptions verify;
  SettingsOptions settings;
};

// Parses the arguments after the program name. On a usage error returns
// false with a one-line reason; the reason never repeats the value of an
// option that looks like a secret.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out,
                      std::string* error);

std::string HelpText();

}  // namespace vqrvfy::cli

#endif  // VQRVFY_TOOLS_COMMAND_LINE_H_
