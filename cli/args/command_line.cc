/*
 * Turns the arguments into a filled CommandLine in two stages: a walk over the words, then a check
 * of what the chosen command needs. TakeArguments hands each argument to TakeWord or TakeOption;
 * the latter finds a row in kOptions and calls its handler, which writes through ParseState. Which
 * rows match depends on the command seen so far, so a command has to come before its own options.
 * After the walk, ParseArguments chooses help, version or one of the Finish functions, which place
 * the positional words and refuse combinations a single option cannot judge. The first reason
 * returned ends the parse.
 */
#include "cli/args/command_line.h"

#include <optional>
#include <string_view>

#include "cli/args/options.h"
#include "cli/settings/settings_fields.h"
#include "common/chars/ascii.h"

namespace vqrvfy::cli {

using Command = CommandLine::Command;

// What the arguments have said so far.
struct ParseState {
  // Not owned. ParseArguments sets it before the walk, and the handlers use it without a null
  // check.
  CommandLine* out = nullptr;
  bool command_known = false;  // the first word (verify, settings, help) seen
  // Set by --help, -h or the word "help". ParseArguments tests it before version, so giving both
  // shows the help.
  bool help = false;
  bool version = false;
  // Kept in the order typed. Their number is judged only by the Finish functions, so a bad option
  // is reported before an extra word.
  std::vector<std::string> positional;  // the words after the command
  // The kEvery row lets --json through before a command is known; ParseArguments refuses it later
  // unless help or version was asked for.
  bool json_before_command = false;     // only --help and --version take it
};

namespace {

// Used for option names that look like a secret and for a colon in --user; what was typed is left
// out of it.
constexpr char kNoSecrets[] =
    "passwords are never taken from the command line; set "
    "VQRVFY_FTP_PASSWORD, add the server to your netrc file, or answer the "
    "prompt";

// A value that goes into an FTP command: a control character in it would
// end the command early and start another one.
Error RefuseControl(const std::string& name, const std::string& value) {
  // An empty Error means success throughout; a string in it is the reason to show.
  if (!HasControlCharacter(value)) return std::nullopt;
  return name + " holds a control character (a byte below 0x20, or 0x7F), "
                "which no FTP login may hold; the value is not repeated";
}

// ---- What each option does ---------------------------------------------

Error TakeHelp(ParseState* s, const std::string&, const std::string&) {
  // Only noted here: the walk goes on, so a bad option after --help still ends in an error instead
  // of the help text.
  s->help = true;
  return std::nullopt;
}

Error TakeVersion(ParseState* s, const std::string&, const std::string&) {
  s->version = true;
  return std::nullopt;
}

Error TakeDirectory(ParseState* s, const std::string& name, const std::string& value) {
  // An empty directory stands for the current folder, so "--directory=" would otherwise pass
  // unnoticed as if it had not been given. The reason names the option as typed, -C or
  // --directory.
  if (value.empty()) return name + " needs a folder";
  s->out->directory = value;
  return std::nullopt;
}

Error TakeJson(ParseState* s, const std::string&, const std::string&) {
  s->out->json = true;
  // A second --json after the command does not clear this: "--json verify --json FILE" is still
  // refused.
  if (!s->command_known) s->json_before_command = true;
  return std::nullopt;
}

Error TakeResult(ParseState* s, const std::string&, const std::string&) {
  // Two rows share this handler, and both match only once a command is known, so the command can
  // be relied on here. For submit the flag lands in verify's options, where FinishSubmit refuses
  // it.
  if (s->out->command == Command::kInspect) {
    s->out->inspect.result_file = true;
  } else {
    s->out->verify.result_file = true;
  }
  return std::nullopt;
}

Error TakeFileType(ParseState* s, const std::string&, const std::string& value) {
  // Exactly one character, so "" and "12" fail. Any digit passes at this point; FinishSubmit is
  // stricter and accepts only '1'.
  if (value.size() != 1 || value[0] < '0' || value[0] > '9') {
    return "--file-type takes one digit (0-9), as the host passes it";
  }
  s->out->verify.file_type = value[0];
  return std::nullopt;
}

Error TakeServer(ParseState* s, const std::string& name, const std::string& value) {
  // An empty server means the default folder, so an empty value must not slip through as a choice.
  // The form of the URL is not looked at here.
  if (value.empty()) return "--server needs a URL or a folder";
  if (Error e = RefuseControl(name, value)) return e;
  s->out->verify.server = value;
  return std::nullopt;
}

Error TakeUser(ParseState* s, const std::string& name, const std::string& value) {
  if (Error e = RefuseControl(name, value)) return e;
  // A colon suggests NAME:PASSWORD, so the whole value is refused and the reason does not show it.
  if (value.find(':') != std::string::npos) {
    return std::string("--user takes the name only; ") + kNoSecrets;
  }
  s->out->verify.user = value;
  // An empty name passes the checks above; this flag tells "--user=" from no --user at all.
  s->out->verify.user_given = true;
  return std::nullopt;
}

Error TakeRequireTls(ParseState* s, const std::string&, const std::string&) {
  s->out->verify.require_tls = true;
  return std::nullopt;
}

Error TakeSendTo(ParseState* s, const std::string& name, const std::string& value) {
  if (value.empty()) return name + " needs a name or a URL";
  // Tested after the empty check and before the value is stored, so a refused target never reaches
  // send_to.
  if (HasControlCharacter(value)) {
    return name + " holds a control character (a byte below 0x20, or 0x7F), which "
                  "no FTP command may hold; the value is not repeated";
  }
  s->out->submit.send_to = value;
  return std::nullopt;
}

Error TakeSubmitFlag(ParseState* s, const std::string& name, const std::string&) {
  SubmitOptions& o = s->out->submit;
  // The name as typed picks the field. A new row that uses this handler also needs a branch here,
  // or the option would be accepted and have no effect.
  if (name == "--no-rename") o.no_rename = true;
  else if (name == "--accept-unproven") o.accept_unproven = true;
  else if (name == "--ascii") o.ascii = true;
  else if (name == "--again") o.again = true;
  return std::nullopt;
}

}  // namespace

// Matches anywhere in the name, so "--ftp-password" and "--compass" both count. TakeOption asks
// this before it looks the option up, so an option or settings field whose name contains one of
// these words could never be reached.
bool LooksLikeSecret(std::string_view name) {
  const std::string n = AsciiLower(name);
  for (const char* word : {"pass", "pwd", "secret", "token", "credential"}) {
    if (n.find(word) != std::string::npos) return true;
  }
  return false;
}

// Digits are gathered from left to right: "100" builds 1, 10, 100 and passes, "101" is above
// kMaxRetries, and "+5" fails on its sign. Leading zeros are accepted, so "007" is 7. On failure
// *retries keeps its old value.
Error ParseRetries(const std::string& name, const std::string& value, int* retries) {
  int n = 0;
  bool digits = !value.empty() && value.size() <= 3;
  for (char c : value) {
    if (c < '0' || c > '9') digits = false;
    else n = n * 10 + (c - '0');
  }
  if (!digits || n > kMaxRetries) {
    return name + " takes a whole number from 0 (no retry) to " +
           std::to_string(kMaxRetries);
  }
  *retries = n;
  return std::nullopt;
}

namespace {

Error TakeRetries(ParseState* s, const std::string& name, const std::string& value) {
  if (Error e = ParseRetries(name, value, &s->out->submit.retries)) return e;
  // Tells a typed 3 from the default 3, which the number alone cannot show.
  s->out->submit.retries_given = true;
  return std::nullopt;
}

// A key of VQRVFY.CONF to write; checked by the config command before
// anything is written.
Error TakeConfigKey(ParseState* s, const std::string& name, const std::string& value) {
  if (HasControlCharacter(value)) {
    return name + " holds a control character (a byte below 0x20, or 0x7F); the "
                  "value is not repeated";
  }
  // Cutting two characters drops the "--"; this works because the rows that use this handler have
  // no short form. A key given twice is stored twice, in order.
  s->out->config.fields.emplace_back(name.substr(2), value);
  return std::nullopt;
}

Error TakeForce(ParseState* s, const std::string&, const std::string&) {
  s->out->settings.force = true;
  return std::nullopt;
}

// A settings field ("--ftp-id VALUE"); its value is checked before anything
// is written (CheckValues), those the module owns are refused at the end.
Error TakeField(ParseState* s, const std::string& name, const std::string& value) {
  // FindOption hands out kFieldOption only for names that start with "--", so "--ftp-id" becomes
  // "ftp-id". Repeated fields are all kept, in order.
  s->out->settings.fields.emplace_back(name.substr(2), value);
  return std::nullopt;
}

// A flag may appear in several rows with different scopes, and FindOption takes the first row in
// scope. After config, --server reaches TakeConfigKey; after verify or submit the same word
// reaches TakeServer. An empty third column means the option takes no value, and both SplitOption
// and TakeOption depend on that.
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
    {"--send-to", "", "REMOTE", Scope::kSubmit,
     "where the staged file goes: a name in the --server folder, a full "
     "ftp://host[:port]/path/NAME or ftps:// URL, or file:///folder/NAME (a "
     "mounted share or drop folder). No default",
     TakeSendTo},
    {"--no-rename", "", "", Scope::kSubmit,
     "send straight to REMOTE instead of a temporary name beside it that is "
     "renamed once proven (a quoted name such as 'QDA.P12345.UPLOAD' always "
     "goes straight)",
     TakeSubmitFlag},
    {"--ascii", "", "", Scope::kSubmit,
     "send in ASCII mode (TYPE A); the server's size then differs and the "
     "send cannot be proven",
     TakeSubmitFlag},
    {"--accept-unproven", "", "", Scope::kSubmit,
     "write a receipt, saying so, when the server's size cannot be had",
     TakeSubmitFlag},
    {"--retries", "", "N", Scope::kSubmit,
     "send again this often after a failure that may pass (default 3; 0: never)",
     TakeRetries},
    {"--again", "", "", Scope::kSubmit,
     "send a file that an earlier receipt proves the same target already holds",
     TakeSubmitFlag},
    {"--json", "", "", Scope::kReceipts,
     "print the receipts and attempts, or one receipt, as one JSON object",
     TakeJson},
    {"--server", "", "URL", Scope::kConfig,
     "set: the server, as verify's --server takes it (a plain folder is taken "
     "relative to the working folder, where the file is)",
     TakeConfigKey},
    {"--user", "", "NAME", Scope::kConfig, "set: the FTP login", TakeConfigKey},
    {"--send-to", "", "REMOTE", Scope::kConfig,
     "set: where submit sends, as its --send-to takes it", TakeConfigKey},
    {"--require-tls", "", "yes|no", Scope::kConfig,
     "set: demand TLS before logging in to an ftp:// server", TakeConfigKey},
    {"--retries", "", "N", Scope::kConfig, "set: submit's retries", TakeConfigKey},
    {"--json", "", "", Scope::kConfig,
     "print the configuration, or why there is none, as one JSON object", TakeJson},
    {"--force", "", "", Scope::kSettings,
     "init only: replace an existing FTPQDA.CFG; a link there is replaced "
     "itself, never written through",
     TakeForce},
};

// Every settings field the command names takes a value.
constexpr CommandOption kFieldOption = {"", "", "TEXT", Scope::kSettings, "",
                                     TakeField};

// ---- Walking the arguments ---------------------------------------------

constexpr char kCommandList[] =
    "commands: verify, inspect, settings, submit, receipts, config";

// The match is exact and case-sensitive. "help" is absent because TakeWord handles it first, so
// "help help" is answered with "no help on 'help'".
std::optional<Command> CommandNamed(std::string_view word) {
  constexpr std::pair<std::string_view, Command> kCommands[] = {
      {"verify", Command::kVerify},     {"inspect", Command::kInspect},
      {"settings", Command::kSettings}, {"submit", Command::kSubmit},
      {"receipts", Command::kReceipts}, {"config", Command::kConfig},
  };
  for (const auto& [name, command] : kCommands) {
    if (word == name) return command;
  }
  return std::nullopt;
}

// Only called for scopes other than kEvery, which InScope settles itself. The default covers
// kSettings, so a new scope without a case of its own would be treated as settings.
Command CommandOf(Scope scope) {
  switch (scope) {
    case Scope::kVerify: return Command::kVerify;
    case Scope::kInspect: return Command::kInspect;
    case Scope::kSubmit: return Command::kSubmit;
    case Scope::kReceipts: return Command::kReceipts;
    case Scope::kConfig: return Command::kConfig;
    default: return Command::kSettings;
  }
}

bool InScope(Scope scope, const ParseState& s) {
  if (scope == Scope::kEvery) return true;
  // Before the command word, out->command still holds its default, so comparing with it would mean
  // nothing.
  if (!s.command_known) return false;
  // submit verifies first: verify's options are its own too.
  if (scope == Scope::kVerify && s.out->command == Command::kSubmit) return true;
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
  // Tried after the table, so a fixed option wins over a field of the same name. The "--" test has
  // to come before substr(2), which throws on a word shorter than two characters.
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
  // Tells "--user=", whose value is empty, from "--user", whose value is the next argument.
  bool has_value = false;
};

OptionWord SplitOption(const std::string& arg) {
  if (arg.rfind("--", 0) == 0) {
    size_t eq = arg.find('=');
    if (eq == std::string::npos) return {arg, "", false};
    return {arg.substr(0, eq), arg.substr(eq + 1), true};
  }
  // "-C/tmp" becomes "-C" with "/tmp". Rows without a value are passed over, so "-hx" stays whole
  // and ends as an unknown option. A bare "-C" falls through and takes the next argument.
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
  // Comes before the lookup so that "--password=X" gets advice on where passwords belong instead
  // of "unknown option".
  if (LooksLikeSecret(w.name)) return kNoSecrets;
  const CommandOption* o = FindOption(w.name, *s);
  if (o == nullptr) {
    return "unknown option " + w.name +
           (s->command_known ? "" : " (options follow the command)");
  }
  if (o->value.empty() && w.has_value) return w.name + " takes no value";
  // The next argument is taken whatever it looks like: "--user --json" sets the user to "--json".
  if (!o->value.empty() && !w.has_value) {
    if (*i + 1 >= argv.size()) return w.name + " needs a value";
    // Moves the caller's index as well, so TakeArguments does not read the value again as a word
    // or option.
    w.value = argv[++*i];
  }
  return o->take(s, w.name, w.value);
}

// A word that is no option: the command first, then its arguments.
Error TakeWord(const std::string& word, ParseState* s) {
  // Only the first word is matched against the commands; later ones are kept as they are, so a
  // data file may be called "verify".
  if (s->command_known) {
    s->positional.push_back(word);
    return std::nullopt;
  }
  // Leaves out->command at its default, kHelp, which FinishHelp uses to tell "help verify" from
  // "verify --help".
  if (word == "help") {
    s->help = true;
  } else if (std::optional<Command> c = CommandNamed(word)) {
    s->out->command = *c;
  } else {
    return "unknown command '" + word + "' (" + kCommandList + ")";
  }
  s->command_known = true;
  return std::nullopt;
}

// Options and words in order; after "--" every argument is a word.
Error TakeArguments(const std::vector<std::string>& argv, ParseState* s) {
  bool options_ended = false;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    // An empty argument and a lone "-" count as words. After "--" names with a leading dash do
    // too, as in "verify -- -x.dat".
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      if (Error e = TakeWord(arg, s)) return e;
    } else if (arg == "--") {
      // The "--" itself is dropped, but a second one is a word, since options_ended is tested
      // first.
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
  // Read before the command is overwritten below. "verify --help" gives the topic verify; "help"
  // alone keeps kHelp, which stands for all commands.
  out->help_topic = out->command;
  if (!s->positional.empty()) {
    const std::string& topic = s->positional[0];
    // In "verify FILE --help", FILE names no command and is ignored, so the topic stays verify. In
    // "help FILE" the word can only be a topic, so it is an error.
    if (std::optional<Command> c = CommandNamed(topic)) out->help_topic = *c;
    else if (out->command == Command::kHelp || !s->command_known) {
      out->command = Command::kHelp;
      return "no help on '" + topic + "' (" + kCommandList + ")";
    }
    // "help verify extra" is refused, while "verify A B --help" passes because its topic is the
    // command itself.
    if (s->positional.size() > 1 && out->help_topic != out->command) {
      out->command = Command::kHelp;
      return "help takes one command; '" + s->positional[1] + "' is extra";
    }
  }
  out->command = Command::kHelp;
  // The command is already kHelp here, so the caller has both a reason and a help topic. Options
  // without a command, such as "-C DIR" alone, show the help with no error.
  if (argv.empty()) return std::string("no command given (") + kCommandList + ")";
  return std::nullopt;
}

Error FinishVerify(ParseState* s) {
  // Only the number of words is checked; the file is not opened here.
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
    // The reason suggests the same field with the word VALUE, so what was typed is not repeated.
    return "'settings show' changes nothing; use 'settings set --" +
           so.fields[0].first + " VALUE'";
  }
  if (so.action == "set" && so.fields.empty()) {
    return "'settings set' needs at least one field, as in --ftp-id ID";
  }
  for (const auto& [field, value] : so.fields) {
    // The lookup result is used without a null check: TakeField only receives names that
    // FindOption has already found with the same function. Fields reach this loop for init and
    // set, as show with fields was turned away above.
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
  // Stored before it is checked, so after an error the refused word remains in the action.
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

// submit sends the transfer file that verify stages; --send-to may still
// come from VQRVFY.CONF, so its absence is the command's to report.
Error FinishSubmit(ParseState* s) {
  if (s->positional.empty()) {
    return "submit needs the data file: vqrvfy submit --send-to REMOTE FILE";
  }
  if (s->positional.size() > 1) {
    return "submit takes one data file; '" + s->positional[1] + "' is extra";
  }
  // The walk lets both options through because InScope lends verify's options to submit, so they
  // have to be refused here. An explicit "--file-type 1" equals the default and passes.
  const VerifyOptions& v = s->out->verify;
  if (v.result_file) {
    return "--result: result files are not sent (check one with 'vqrvfy verify --result')";
  }
  if (v.file_type != '1') {
    return "--file-type: only a transfer file of file type 1 is staged and sent";
  }
  s->out->verify.file = s->positional[0];
  return std::nullopt;
}

Error FinishReceipts(ParseState* s) {
  ReceiptsOptions& r = s->out->receipts;
  // The action keeps its default, "list".
  if (s->positional.empty()) return std::nullopt;  // the list
  if (s->positional[0] != "show") {
    return "unknown receipts action '" + s->positional[0] + "' (receipts, or receipts show ID)";
  }
  // Counts "show" itself, so a missing ID and an extra word get the same reason.
  if (s->positional.size() != 2) return "receipts show takes one receipt ID";
  r.action = "show";
  r.id = s->positional[1];
  return std::nullopt;
}

// Values stay as text: "config set --retries abc" passes here, since TakeConfigKey looks only for
// control characters.
Error FinishConfig(ParseState* s) {
  ConfigOptions& c = s->out->config;
  if (s->positional.empty()) return "config needs an action: show or set";
  c.action = s->positional[0];
  if (c.action != "show" && c.action != "set") {
    return "unknown config action '" + c.action + "' (show, set)";
  }
  if (s->positional.size() > 1) {
    return "config " + c.action + " takes no argument '" + s->positional[1] +
           "'; keys are options, as in --send-to REMOTE";
  }
  if (c.action == "show" && !c.fields.empty()) {
    return "'config show' changes nothing; use 'config set --" + c.fields[0].first +
           " VALUE'";
  }
  if (c.action == "set" && c.fields.empty()) {
    return "'config set' needs at least one key, as in --send-to REMOTE";
  }
  return std::nullopt;
}

Error ParseArguments(const std::vector<std::string>& argv, CommandLine* out) {
  ParseState s;
  s.out = out;
  if (Error e = TakeArguments(argv, &s)) return e;
  // Help is settled before any Finish function runs, so "submit --help" works without a file. No
  // command at all also ends here, unless --version was given.
  if (s.help || (!s.command_known && !s.version)) return FinishHelp(argv, &s);
  if (s.version) {
    // Replaces a command that was named, so "verify --version" needs no file.
    out->command = Command::kVersion;
    return std::nullopt;
  }
  // A command's --json follows it, as its other options do.
  if (s.json_before_command) return "unknown option --json (options follow the command)";
  if (out->command == Command::kVerify) return FinishVerify(&s);
  if (out->command == Command::kInspect) return FinishInspect(&s);
  if (out->command == Command::kSubmit) return FinishSubmit(&s);
  if (out->command == Command::kReceipts) return FinishReceipts(&s);
  if (out->command == Command::kConfig) return FinishConfig(&s);
  // Help and version have returned and the other commands are handled above, so only settings is
  // left.
  return FinishSettings(&s);
}

// --json, given anywhere among the options, even beside a bad one.
bool WantsJson(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    // What follows "--" is a word, so a file named "--json" does not switch the output.
    if (a == "--") break;
    // "--json=x" counts too: the option is refused for its value, but the wish for JSON is plain.
    if (a == "--json" || a.rfind("--json=", 0) == 0) return true;
  }
  return false;
}

}  // namespace

// A view of the static table, valid for the whole run. Settings fields are not in it, as they come
// from FindSettingsField.
std::span<const CommandOption> Options() { return kOptions; }

// Expects a fresh CommandLine: nothing is reset first, so one used before would keep its old flags
// and fields. After an error it may be partly filled.
Error ParseCommandLine(const std::vector<std::string>& argv, CommandLine* out) {
  Error e = ParseArguments(argv, out);
  // The parse stops at its first error, so a --json further on has not been seen; the raw
  // arguments are searched instead. On success the value set by TakeJson stands.
  if (e) out->json = WantsJson(argv);
  return e;
}

}  // namespace vqrvfy::cli
