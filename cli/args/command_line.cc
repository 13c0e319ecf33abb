#include "cli/args/command_line.h"

#include <string_view>

#include "cli/args/options.h"
#include "cli/settings/settings_fields.h"
#include "common/chars/ascii.h"

namespace vqrvfy::cli {

using Command = CommandLine::Command;

// What the arguments have said so far.
struct ParseState {
  CommandLine* out = nullptr;
  bool command_known = false;  // the first word (verify, settings, help) seen
  bool help = false;
  bool version = false;
  std::vector<std::string> positional;  // the words after the command
  bool json_before_command = false;     // only --help and --version take it
};

namespace {

constexpr char kNoSecrets[] =
    "passwords are never taken from the command line; set "
    "VQRVFY_FTP_PASSWORD, add the server to your netrc file, or answer the "
    "prompt";

bool LooksLikeSecret(std::string_view name) {
  const std::string n = AsciiLower(name);
  for (const char* word : {"pass", "pwd", "secret", "token", "credential"}) {
    if (n.find(word) != std::string::npos) return true;
  }
  return false;
}

// A value that goes into an FTP command: a control character in it would
// end the command early and start another one.
Error RefuseControl(const std::string& name, const std::string& value) {
  if (!HasControlCharacter(value)) return std::nullopt;
  return name + " holds a control character (a byte below 0x20, or 0x7F), "
                "which no FTP login may hold; the value is not repeated";
}

// ---- What each option does ---------------------------------------------

Error TakeHelp(ParseState* s, const std::string&, const std::string&) {
  s->help = true;
  return std::nullopt;
}

Error TakeVersion(ParseState* s, const std::string&, const std::string&) {
  s->version = true;
  return std::nullopt;
}

Error TakeDirectory(ParseState* s, const std::string& name, const std::string& value) {
  if (value.empty()) return name + " needs a folder";
  s->out->directory = value;
  return std::nullopt;
}

Error TakeJson(ParseState* s, const std::string&, const std::string&) {
  s->out->json = true;
  if (!s->command_known) s->json_before_command = true;
  return std::nullopt;
}

Error TakeResult(ParseState* s, const std::string&, const std::string&) {
  if (s->out->command == Command::kInspect) {
    s->out->inspect.result_file = true;
  } else {
    s->out->verify.result_file = true;
  }
  return std::nullopt;
}

Error TakeFileType(ParseState* s, const std::string&, const std::string& value) {
  if (value.size() != 1 || value[0] < '0' || value[0] > '9') {
    return "--file-type takes one digit (0-9), as the host passes it";
  }
  s->out->verify.file_type = value[0];
  return std::nullopt;
}

Error TakeServer(ParseState* s, const std::string& name, const std::string& value) {
  if (value.empty()) return "--server needs a URL or a folder";
  if (Error e = RefuseControl(name, value)) return e;
  s->out->verify.server = value;
  return std::nullopt;
}

Error TakeUser(ParseState* s, const std::string& name, const std::string& value) {
  if (Error e = RefuseControl(name, value)) return e;
  if (value.find(':') != std::string::npos) {
    return std::string("--user takes the name only; ") + kNoSecrets;
  }
  s->out->verify.user = value;
  s->out->verify.user_given = true;
  return std::nullopt;
}

Error TakeRequireTls(ParseState* s, const std::string&, const std::string&) {
  s->out->verify.require_tls = true;
  return std::nullopt;
}

Error TakeForce(ParseState* s, const std::string&, const std::string&) {
  s->out->settings.force = true;
  return std::nullopt;
}

// A settings field ("--ftp-id VALUE"); its value is checked before anything
// is written (CheckValues), those the module owns are refused at the end.
Error TakeField(ParseState* s, const std::string& name, const std::string& value) {
  s->out->settings.fields.emplace_back(name.substr(2), value);
  return std::nullopt;
}

constexpr CommandOption kOptions[] = {
    {"--directory", "-C", "DIR", Scope::kEvery,
     "the working folder: FTPQDA.CFG, FEINTBL.FLE and UPLOAD/ live there "
     "(default: the current folder)",
     TakeDirectory},
    {"--help", "-h", "", Scope::kEvery,
     "this text; 'vqrvfy help verify' or 'vqrvfy settings --help' for one "
     "command",
     TakeHelp},
    {"--version", "", "", Scope::kEvery, "the command's version", TakeVersion},
    {"--result", "", "", Scope::kVerify,
     "FILE is a result file (300-character records); default: a transfer "
     "file (248-character records)",
     TakeResult},
    {"--file-type", "", "D", Scope::kVerify,
     "the file-type digit the host passes (default 1; only 1 is verified)",
     TakeFileType},
    {"--server", "", "URL", Scope::kVerify,
     "where the FEIN table 'QDA.PZELKVQR.CLNC' is fetched: "
     "ftp://host[:port]/[dir/], ftps://host[:port]/[dir/], file:///folder/ or "
     "a plain folder path. Default: the folder FEIN/ in the working folder, "
     "next to FTPQDA.CFG",
     TakeServer},
    {"--user", "", "NAME", Scope::kVerify,
     "the FTP login (default: from netrc, else anonymous)", TakeUser},
    {"--require-tls", "", "", Scope::kVerify,
     "ftp:// only: demand TLS (AUTH TLS) before logging in", TakeRequireTls},
    {"--json", "", "", Scope::kVerify,
     "print the outcome, or why there is none, as one JSON object; nothing "
     "waits for a key",
     TakeJson},
    {"--json", "", "", Scope::kSettings,
     "print the fields (after an edit: as written), a link at FTPQDA.CFG and "
     "the notes, or why there are none, as one JSON object",
     TakeJson},
    {"--result", "", "", Scope::kInspect,
     "FILE is a result file (300-character records); default a transfer "
     "file (248)",
     TakeResult},
    {"--json", "", "", Scope::kInspect,
     "print the whole analysis as one JSON object (at most 1,000 problems "
     "listed; the totals exact)",
     TakeJson},
    // Before a command, for --help and --version; after one, each command's
    // own --json above comes first.
    {"--json", "", "", Scope::kEvery,
     "with --help or --version: print the text as one JSON object", TakeJson},
    {"--force", "", "", Scope::kSettings,
     "init only: replace an existing FTPQDA.CFG; a link there is replaced "
     "itself, never written through",
     TakeForce},
};

// Every settings field the command names takes a value.
constexpr CommandOption kFieldOption = {"", "", "TEXT", Scope::kSettings, "",
                                     TakeField};

// ---- Walking the arguments ---------------------------------------------

Command CommandOf(Scope scope) {
  switch (scope) {
    case Scope::kVerify: return Command::kVerify;
    case Scope::kInspect: return Command::kInspect;
    default: return Command::kSettings;
  }
}

bool InScope(Scope scope, const ParseState& s) {
  if (scope == Scope::kEvery) return true;
  if (!s.command_known) return false;
  return s.out->command == CommandOf(scope);
}

// The option `name` stands for where the parse is; nullptr when none.
const CommandOption* FindOption(std::string_view name, const ParseState& s) {
  for (const CommandOption& o : kOptions) {
    if ((o.flag == name || (!o.short_flag.empty() && o.short_flag == name)) &&
        InScope(o.scope, s)) {
      return &o;
    }
  }
  if (InScope(Scope::kSettings, s) && name.substr(0, 2) == "--" &&
      FindSettingsField(name.substr(2)) != nullptr) {
    return &kFieldOption;
  }
  return nullptr;
}

// An option as typed: "--name=value", "-Cvalue" (a short option that takes
// a value), or a name alone.
struct OptionWord {
  std::string name, value;
  bool has_value = false;
};

OptionWord SplitOption(const std::string& arg) {
  if (arg.rfind("--", 0) == 0) {
    size_t eq = arg.find('=');
    if (eq == std::string::npos) return {arg, "", false};
    return {arg.substr(0, eq), arg.substr(eq + 1), true};
  }
  for (const CommandOption& o : kOptions) {
    if (!o.short_flag.empty() && !o.value.empty() && arg.size() > 2 &&
        arg.compare(0, 2, o.short_flag) == 0) {
      return {std::string(o.short_flag), arg.substr(2), true};
    }
  }
  return {arg, "", false};
}

// The option at argv[*i], with its value from the next argument when it
// takes one and has none of its own. A value is never repeated in a reason.
Error TakeOption(const std::vector<std::string>& argv, size_t* i, ParseState* s) {
  OptionWord w = SplitOption(argv[*i]);
  if (LooksLikeSecret(w.name)) return kNoSecrets;
  const CommandOption* o = FindOption(w.name, *s);
  if (o == nullptr) {
    return "unknown option " + w.name +
           (s->command_known ? "" : " (options follow the command)");
  }
  if (o->value.empty() && w.has_value) return w.name + " takes no value";
  if (!o->value.empty() && !w.has_value) {
    if (*i + 1 >= argv.size()) return w.name + " needs a value";
    w.value = argv[++*i];
  }
  return o->take(s, w.name, w.value);
}

// A word that is no option: the command first, then its arguments.
Error TakeWord(const std::string& word, ParseState* s) {
  if (s->command_known) {
    s->positional.push_back(word);
    return std::nullopt;
  }
  if (word == "verify") {
    s->out->command = Command::kVerify;
  } else if (word == "inspect") {
    s->out->command = Command::kInspect;
  } else if (word == "settings") {
    s->out->command = Command::kSettings;
  } else if (word == "help") {
    s->help = true;
  } else {
    return "unknown command '" + word + "' (commands: verify, inspect, settings)";
  }
  s->command_known = true;
  return std::nullopt;
}

// Options and words in order; after "--" every argument is a word.
Error TakeArguments(const std::vector<std::string>& argv, ParseState* s) {
  bool options_ended = false;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      if (Error e = TakeWord(arg, s)) return e;
    } else if (arg == "--") {
      options_ended = true;
    } else if (Error e = TakeOption(argv, &i, s)) {
      return e;
    }
  }
  return std::nullopt;
}

// ---- What the command needs besides its options ------------------------

// "vqrvfy verify --help", "vqrvfy help verify", or no command at all.
Error FinishHelp(const std::vector<std::string>& argv, ParseState* s) {
  CommandLine* out = s->out;
  out->help_topic = out->command;
  if (!s->positional.empty()) {
    const std::string& topic = s->positional[0];
    if (topic == "verify") out->help_topic = Command::kVerify;
    else if (topic == "inspect") out->help_topic = Command::kInspect;
    else if (topic == "settings") out->help_topic = Command::kSettings;
    else if (out->command == Command::kHelp || !s->command_known) {
      out->command = Command::kHelp;
      return "no help on '" + topic + "' (commands: verify, inspect, settings)";
    }
    if (s->positional.size() > 1 && out->help_topic != out->command) {
      out->command = Command::kHelp;
      return "help takes one command; '" + s->positional[1] + "' is extra";
    }
  }
  out->command = Command::kHelp;
  if (argv.empty()) return "no command given (commands: verify, inspect, settings)";
  return std::nullopt;
}

Error FinishVerify(ParseState* s) {
  if (s->positional.empty()) return "verify needs the data file: vqrvfy verify FILE";
  if (s->positional.size() > 1) {
    return "verify takes one data file; '" + s->positional[1] + "' is extra";
  }
  s->out->verify.file = s->positional[0];
  return std::nullopt;
}

Error FinishInspect(ParseState* s) {
  if (s->positional.empty()) return "inspect needs the data file: vqrvfy inspect FILE";
  if (s->positional.size() > 1) {
    return "inspect takes one data file; '" + s->positional[1] + "' is extra";
  }
  s->out->inspect.file = s->positional[0];
  return std::nullopt;
}

// Why the options do not go with the settings action; nothing when they do.
Error SettingsMismatch(const CommandLine& cl) {
  const SettingsOptions& so = cl.settings;
  if (so.force && so.action != "init") return "--force belongs to 'settings init'";
  if (so.action == "show" && !so.fields.empty()) {
    return "'settings show' changes nothing; use 'settings set --" +
           so.fields[0].first + " VALUE'";
  }
  if (so.action == "set" && so.fields.empty()) {
    return "'settings set' needs at least one field, as in --ftp-id ID";
  }
  for (const auto& [field, value] : so.fields) {
    if (!FindSettingsField(field)->editable) {
      return "--" + field +
             " is taken from the agency's FEIN table by each verification "
             "and cannot be set";
    }
  }
  return std::nullopt;
}

Error FinishSettings(ParseState* s) {
  if (s->positional.empty()) return "settings needs an action: show, init or set";
  std::string& action = s->out->settings.action;
  action = s->positional[0];
  if (action != "show" && action != "init" && action != "set") {
    return "unknown settings action '" + action + "' (show, init, set)";
  }
  if (s->positional.size() > 1) {
    return "settings " + action + " takes no argument '" + s->positional[1] +
           "'; fields are options, as in --ftp-id ID";
  }
  return SettingsMismatch(*s->out);
}

Error ParseArguments(const std::vector<std::string>& argv, CommandLine* out) {
  ParseState s;
  s.out = out;
  if (Error e = TakeArguments(argv, &s)) return e;
  if (s.help || (!s.command_known && !s.version)) return FinishHelp(argv, &s);
  if (s.version) {
    out->command = Command::kVersion;
    return std::nullopt;
  }
  // A command's --json follows it, as its other options do.
  if (s.json_before_command) return "unknown option --json (options follow the command)";
  if (out->command == Command::kVerify) return FinishVerify(&s);
  if (out->command == Command::kInspect) return FinishInspect(&s);
  return FinishSettings(&s);
}

// --json, given anywhere among the options, even beside a bad one.
bool WantsJson(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "--json" || a.rfind("--json=", 0) == 0) return true;
  }
  return false;
}

}  // namespace

std::span<const CommandOption> Options() { return kOptions; }

Error ParseCommandLine(const std::vector<std::string>& argv, CommandLine* out) {
  Error e = ParseArguments(argv, out);
  if (e) out->json = WantsJson(argv);
  return e;
}

}  // namespace vqrvfy::cli
