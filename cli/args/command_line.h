// The command line of vqrvfy: its commands and their options.
#ifndef VQRVFY_CLI_ARGS_COMMAND_LINE_H_
#define VQRVFY_CLI_ARGS_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"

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
};

// `vqrvfy submit`: verify's options (VerifyOptions) and these.
struct SubmitOptions {
  std::string send_to;           // REMOTE as given; empty: none given
  bool no_rename = false;        // straight to REMOTE, no temporary name
  bool accept_unproven = false;  // a receipt even when the size cannot be proven
  bool ascii = false;            // ASCII transfer (TYPE A): sizes cannot be proven
  int retries = 3;               // transient failures retried this often
  bool retries_given = false;
  bool again = false;            // send a file an earlier receipt already proves
};

// `vqrvfy receipts [show ID]`.
struct ReceiptsOptions {
  std::string action = "list";  // "list" or "show"
  std::string id;               // show: the receipt's ID
};

// `vqrvfy config show|set`: the keys of VQRVFY.CONF as named on the command
// line ("server", "user", "send-to", "require-tls", "retries"), in order.
struct ConfigOptions {
  std::string action;  // "show" or "set"
  std::vector<std::pair<std::string, std::string>> fields;
};

struct SettingsOptions {
  std::string action;  // "show", "init" or "set"
  bool force = false;
  // Fields to write, as named on the command line ("ftp-id", ...), in order.
  std::vector<std::pair<std::string, std::string>> fields;
};

struct InspectOptions {
  std::string file;
  bool result_file = false;  // 300-character records
};

struct CommandLine {
  enum class Command {
    kHelp, kVersion, kVerify, kInspect, kSettings, kSubmit, kReceipts, kConfig
  };
  Command command = Command::kHelp;
  // kHelp: the command whose help is asked for; kHelp for all of them.
  Command help_topic = Command::kHelp;
  std::string directory;  // -C DIR; empty: the current folder
  // --json: every outcome, a usage error included, is one JSON object on
  // standard output, and nothing waits for a key.
  bool json = false;
  VerifyOptions verify;
  InspectOptions inspect;
  SettingsOptions settings;
  SubmitOptions submit;  // with verify's options in `verify`
  ReceiptsOptions receipts;
  ConfigOptions config;
};

// --retries (and the configuration's "retries"): 0 to this many.
constexpr int kMaxRetries = 100;

// Whether a name (an option's, a key's) looks like it holds a secret:
// "pass", "pwd", "secret", "token" or "credential" in it, in any case.
bool LooksLikeSecret(std::string_view name);

// A number of retries as given for `name`; the reason when it is none.
Error ParseRetries(const std::string& name, const std::string& value, int* retries);

// Parses the arguments after the program name. On a usage error returns
// a one-line reason, and out->json tells whether --json was
// among the options all the same; the reason never repeats the value of an
// option that looks like a secret, nor a value that holds a control
// character.
Error ParseCommandLine(const std::vector<std::string>& args, CommandLine* out);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_ARGS_COMMAND_LINE_H_
