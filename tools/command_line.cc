#include "tools/command_line.h"

#include <string_view>

#include "tools/settings_fields.h"
#include "tools/text.h"

namespace vqrvfy::cli {
namespace {

constexpr char kNoSecrets[] =
    "passwords are never taken from the command line; set "
    "VQRVFY_FTP_PASSWORD, add the server to your netrc file, or answer the "
    "prompt";

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

bool LooksLikeSecret(std::string_view name) {
  std::string n = Lower(name);
  for (const char* word : {"pass", "pwd", "secret", "token", "credential"}) {
    if (n.find(word) != std::string::npos) return true;
  }
  return false;
}

// Walks the arguments: options with their values, and the rest.
class Args {
 public:
  explicit Args(const std::vector<std::string>& args) : args_(args) {}

  bool done() const { return i_ >= args_.size(); }
  // The next argument, and whether it is an option ("-x", "--name[=v]").
  const std::string& peek() const { return args_[i_]; }
  bool IsOption() const {
    const std::string& a = args_[i_];
    return !options_ended_ && a.size() > 1 && a[0] == '-';
  }
  std::string Take() { return args_[i_++]; }
  void EndOptions() { options_ended_ = true; }

  // The value of an option given as "--name=value" or "--name value".
  bool Value(std::string_view name, const std::string& inline_value,
             bool has_inline, std::string* value, std::string* error) {
    if (has_inline) {
      *value = inline_value;
      return true;
    }
    if (done()) {
      *error = std::string(name) + " needs a value";
      return false;
    }
    *value = Take();
    return true;
  }

 private:
  const std::vector<std::string>& args_;
  size_t i_ = 0;
  bool options_ended_ = false;
};

// A value that goes into an FTP command: a control character in it would
// end the command early and start another one.
bool RefuseControl(const std::string& name, const std::string& value,
                   std::string* error) {
  if (!HasControlCharacter(value)) return false;
  *error = name + " holds a control character (a byte below 0x20, or 0x7F), "
                  "which no FTP login may hold; the value is not repeated";
  return true;
}

// --json, given anywhere among the options, even beside a bad one.
bool WantsJson(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "--json" || a.rfind("--json=", 0) == 0) return true;
  }
  return false;
}

bool ParseFileType(const std::string& v, char* out, std::string* error) {
  if (v.size() != 1 || v[0] < '0' || v[0] > '9') {
    *error = "--file-type takes one digit (0-9), as the host passes it";
    return false;
  }
  *out = v[0];
  return true;
}

bool ParseArguments(const std::vector<std::string>& argv, CommandLine* out,
                    std::string* error) {
  Args args(argv);
  std::vector<std::string> positional;
  bool command_known = false;
  bool help = false, version = false;
  while (!args.done()) {
    if (!args.IsOption()) {
      positional.push_back(args.Take());
      if (!command_known) {
        const std::string& c = positional.back();
        if (c == "verify") out->command = CommandLine::Command::kVerify;
        else if (c == "settings") out->command = CommandLine::Command::kSettings;
        else if (c == "help") help = true;
        else {
          *error = "unknown command '" + c + "' (commands: verify, settings)";
          return false;
        }
        command_known = true;
        positional.clear();
      }
      continue;
    }
    std::string arg = args.Take();
    if (arg == "--") {
      args.EndOptions();
      continue;
    }
    // Split "--name=value"; never echo a value in a message.
    std::string name = arg, inline_value;
    bool has_inline = false;
    if (arg.rfind("--", 0) == 0) {
      size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        inline_value = arg.substr(eq + 1);
        has_inline = true;
      }
    } else if (arg.rfind("-C", 0) == 0 && arg.size() > 2) {
      name = "-C";
      inline_value = arg.substr(2);
      has_inline = true;
    }
    if (LooksLikeSecret(name)) {
      *error = kNoSecrets;
      return false;
    }
    std::string value;
    auto needs_value = [&](std::string* v) {
      return args.Value(name, inline_value, has_inline, v, error);
    };
    auto no_value = [&]() {
      if (!has_inline) return true;
      *error = name + " takes no value";
      return false;
    };
    using C = CommandLine::Command;
    VerifyOptions& vo = out->verify;
    SettingsOptions& so = out->settings;
    bool is_verify = command_known && out->command == C::kVerify;
    bool is_settings = command_known && out->command == C::kSettings;

    if (name == "-h" || name == "--help") {
      if (!no_value()) return false;
      help = true;
    } else if (name == "--version") {
      if (!no_value()) return false;
      version = true;
    } else if (name == "-C" || name == "--directory") {
      if (!needs_value(&out->directory)) return false;
      if (out->directory.empty()) {
        *error = name + " needs a folder";
        return false;
      }
    } else if (name == "--json" && (is_verify || is_settings)) {
      if (!no_value()) return false;
      out->json = true;
    } else if (is_verify && name == "--result") {
      if (!no_value()) return false;
      vo.result_file = true;
    } else if (is_verify && name == "--file-type") {
      if (!needs_value(&value) || !ParseFileType(value, &vo.file_type, error)) {
        return false;
      }
    } else if (is_verify && name == "--server") {
      if (!needs_value(&vo.server)) return false;
      if (vo.server.empty()) {
        *error = "--server needs a URL or a folder";
        return false;
      }
      if (RefuseControl(name, vo.server, error)) return false;
    } else if (is_verify && name == "--user") {
      if (!needs_value(&vo.user)) return false;
      if (RefuseControl(name, vo.user, error)) return false;
      if (vo.user.find(':') != std::string::npos) {
        *error = std::string("--user takes the name only; ") + kNoSecrets;
        return false;
      }
      vo.user_given = true;
    } else if (is_verify && name == "--require-tls") {
      if (!no_value()) return false;
      vo.require_tls = true;
    } else if (is_settings && name == "--force") {
      if (!no_value()) return false;
      so.force = true;
    } else if (is_settings && name.rfind("--", 0) == 0 &&
               FindSettingsField(name.substr(2)) != nullptr) {
      if (!needs_value(&value)) return false;
      so.fields.emplace_back(name.substr(2), value);
    } else {
      *error = "unknown option " + name +
               (command_known ? "" : " (options follow the command)");
      return false;
    }
  }

  if (help || (!command_known && !version)) {
    // "vqrvfy verify --help", or "vqrvfy help verify".
    out->help_topic = out->command;
    if (!positional.empty()) {
      if (positional[0] == "verify") out->help_topic = CommandLine::Command::kVerify;
      if (positional[0] == "settings") out->help_topic = CommandLine::Command::kSettings;
    }
    out->command = CommandLine::Command::kHelp;
    if (!help && !version && argv.empty()) {
      *error = "no command given (commands: verify, settings)";
      return false;
    }
    return true;
  }
  if (version) {
    out->command = CommandLine::Command::kVersion;
    return true;
  }

  if (out->command == CommandLine::Command::kVerify) {
    if (positional.empty()) {
      *error = "verify needs the data file: vqrvfy verify FILE";
      return false;
    }
    if (positional.size() > 1) {
      *error = "verify takes one data file; '" + positional[1] + "' is extra";
      return false;
    }
    out->verify.file = positional[0];
    return true;
  }

  SettingsOptions& so = out->settings;
  if (positional.empty()) {
    *error = "settings needs an action: show, init or set";
    return false;
  }
  so.action = positional[0];
  if (so.action != "show" && so.action != "init" && so.action != "set") {
    *error = "unknown settings action '" + so.action + "' (show, init, set)";
    return false;
  }
  if (positional.size() > 1) {
    *error = "settings " + so.action + " takes no argument '" + positional[1] +
             "'; fields are options, as in --ftp-id ID";
    return false;
  }
  if (so.force && so.action != "init") {
    *error = "--force belongs to 'settings init'";
    return false;
  }
  if (out->json && so.action != "show") {
    *error = "--json belongs to 'settings show'";
    return false;
  }
  if (so.action == "show" && !so.fields.empty()) {
    *error = "'settings show' changes nothing; use 'settings set --" +
             so.fields[0].first + " VALUE'";
    return false;
  }
  if (so.action == "set" && so.fields.empty()) {
    *error = "'settings set' needs at least one field, as in --ftp-id ID";
    return false;
  }
  for (const auto& [field, v] : so.fields) {
    if (!FindSettingsField(field)->editable) {
      *error = "--" + field +
               " is taken from the agency's FEIN table by each verification "
               "and cannot be set";
      return false;
    }
  }
  return true;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& argv, CommandLine* out,
                      std::string* error) {
  if (ParseArguments(argv, out, error)) return true;
  out->json = WantsJson(argv);
  return false;
}

namespace {

constexpr size_t kHelpWidth = 80;
constexpr size_t kHelpColumn = 30;  // where the explanations start

// An option and its explanation, the explanation wrapped at word breaks
// to fit kHelpWidth and continued at kHelpColumn.
std::string HelpEntry(const std::string& option, const std::string& about) {
  std::string out = option;
  if (out.size() + 2 > kHelpColumn) out += "\n" + std::string(kHelpColumn, ' ');
  else out.resize(kHelpColumn, ' ');
  size_t column = kHelpColumn;
  size_t i = 0;
  while (i < about.size()) {
    size_t space = about.find(' ', i);
    if (space == std::string::npos) space = about.size();
    std::string word = about.substr(i, space - i);
    if (column > kHelpColumn && column + 1 + word.size() > kHelpWidth) {
      out += "\n" + std::string(kHelpColumn, ' ');
      column = kHelpColumn;
    } else if (column > kHelpColumn) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    i = space + 1;
  }
  return out + "\n";
}

std::string CommonOptions() {
  return "Options for every command:\n" +
         HelpEntry("  -C DIR, --directory DIR",
                   "the working folder: FTPQDA.CFG, FEINTBL.FLE and UPLOAD/ "
                   "live there (default: the current folder)") +
         HelpEntry("  -h, --help", "this text; 'vqrvfy help verify' or "
                                   "'vqrvfy settings --help' for one command") +
         HelpEntry("      --version", "the command's version");
}

std::string VerifyHelp() {
  return
      "verify FILE: runs the module on FILE as a host does and reports the\n"
      "result, the upload file, the summary lines and the submission log. After\n"
      "'U' it checks UPLOAD/ZELKIFTP.TRN on its own against FILE and the settings.\n" +
      HelpEntry("      --result", "FILE is a result file (300-character "
                                  "records); default: a transfer file "
                                  "(248-character records)") +
      HelpEntry("      --file-type D", "the file-type digit the host passes "
                                       "(default 1; only 1 is verified)") +
      HelpEntry("      --server URL",
                "where the FEIN table 'QDA.PZELKVQR.CLNC' is fetched: "
                "ftp://host[:port]/[dir/], ftps://host[:port]/[dir/], "
                "file:///folder/ or a plain folder path. Default: the folder "
                "FEIN/ in the working folder, next to FTPQDA.CFG") +
      HelpEntry("      --user NAME", "the FTP login (default: from netrc, else "
                                     "anonymous)") +
      HelpEntry("      --require-tls", "ftp:// only: demand TLS (AUTH TLS) "
                                       "before logging in") +
      HelpEntry("      --json", "print the outcome, or why there is none, as "
                                "one JSON object; nothing waits for a key") +
      "\n"
      "The FTP password is never an argument: it comes from VQRVFY_FTP_PASSWORD\n"
      "(with --user), a netrc file ($NETRC or ~/.netrc), or a prompt when standard\n"
      "input is a terminal (Ctrl-D there cancels).\n";
}

std::string SettingsHelp() {
  std::string fields;
  for (const SettingsField& f : kSettingsFields) {
    std::string option = f.editable ? "      --" + std::string(f.name) + " TEXT"
                                    : "      " + std::string(f.name) + " (shown only)";
    fields += HelpEntry(option, std::string(f.about) + " (" +
                                    std::to_string(f.field.width) + " characters)");
  }
  return
      "settings show|init|set: reads, creates or edits FTPQDA.CFG. init refuses\n"
      "to replace an existing file without --force. Every byte that the module\n"
      "does not own is kept by set. A value longer than its field, or with a\n"
      "character that is not printable ASCII, is refused.\n" +
      HelpEntry("      --json", "show only: print the fields as one JSON object") +
      HelpEntry("      --force", "init only: replace an existing FTPQDA.CFG") +
      "Fields:\n" + fields;
}

std::string Environment() {
  return
      "Environment: VQRVFY_DISPLAY (tty, log or record:PATH), VQRVFY_PAUSE_MS (the\n"
      "pause at the end of a verification, default 2000; 0 when neither standard\n"
      "input nor output is a terminal), VQRVFY_CA_FILE (more TLS certificates to\n"
      "trust), VQRVFY_FTP_PASSWORD, NETRC.\n";
}

std::string ExitStatus() {
  return
      "Exit status: 0 result ' ' or 'U' (and the staged file checked), 1 result\n"
      "'E', a failed check of the staged file, a command that could not run or\n"
      "output that could not be written, 2 usage error, 130 interrupted (Ctrl-C).\n";
}

}  // namespace

std::string HelpText(CommandLine::Command topic) {
  using C = CommandLine::Command;
  const std::string about =
      "Verifies a data file for submission to QDA with the module libvqrvfy.so\n"
      "and stages a transfer file as UPLOAD/ZELKIFTP.TRN in the working folder.\n";
  if (topic == C::kVerify) {
    return "usage: vqrvfy [-C DIR] verify [options] FILE\n\n" + about + "\n" +
           CommonOptions() + "\n" + VerifyHelp() + "\n" + Environment() + "\n" +
           ExitStatus();
  }
  const std::string settings_usage =
      "       vqrvfy [-C DIR] settings show [--json]\n"
      "       vqrvfy [-C DIR] settings init [--force] [FIELD OPTIONS]\n"
      "       vqrvfy [-C DIR] settings set FIELD OPTIONS\n";
  if (topic == C::kSettings) {
    return "usage:" + settings_usage.substr(6) + "\n" + CommonOptions() + "\n" +
           SettingsHelp() + "\n" + ExitStatus();
  }
  return "usage: vqrvfy [-C DIR] verify [options] FILE\n" + settings_usage +
         "       vqrvfy help [verify|settings]\n\n" + about + "\n" + CommonOptions() +
         "\n" + VerifyHelp() + "\n" + SettingsHelp() + "\n" + Environment() + "\n" +
         ExitStatus();
}

}  // namespace vqrvfy::cli
