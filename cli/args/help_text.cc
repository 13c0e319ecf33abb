/*
 * Builds each help text by joining fixed prose with entries generated from the option and settings
 * field tables. HelpText picks the parts for a topic; the per-command functions append
 * OptionEntries for their scope, which passes each matching row through OptionName and HelpEntry.
 * A new row in a table therefore shows up without an edit here, while usage lines, prose and exit
 * statuses are broken by hand and must be kept in step with the commands. Nothing is cached: each
 * call builds its text anew.
 */
#include "cli/args/help_text.h"

#include "cli/args/options.h"
#include "cli/settings/settings_fields.h"

namespace vqrvfy::cli {
namespace {

using Command = CommandLine::Command;

// Applies to the wrapped explanations only, which get 80 - 30 = 50 columns a line. Prose in the
// constants below is not wrapped by code, so its line breaks have to keep to the same width.
constexpr size_t kHelpWidth = 80;
constexpr size_t kHelpColumn = 30;  // where the explanations start

// A name and its explanation, the explanation wrapped at word breaks to
// fit kHelpWidth and continued at kHelpColumn.
std::string HelpEntry(const std::string& name, std::string_view about) {
  std::string out = name;
  // At least two spaces must separate name and explanation. A name of 28 characters is padded to
  // 30 and shares the line; one of 29 would leave a single space, so its explanation starts on the
  // next line.
  if (out.size() + 2 > kHelpColumn) out += "\n" + std::string(kHelpColumn, ' ');
  else out.resize(kHelpColumn, ' ');
  // Starts at the margin, so a column beyond kHelpColumn means that the current line already holds
  // a word. Both branches below rest on this to decide whether a space or a break is due.
  size_t column = kHelpColumn;
  size_t i = 0;
  while (i < about.size()) {
    size_t space = about.find(' ', i);
    // The last word has no space after it; it ends where the text does.
    if (space == std::string_view::npos) space = about.size();
    std::string_view word = about.substr(i, space - i);
    // The 1 is the space before the word. At column 74 a word of five letters ends at 80 and
    // stays; one of six would reach 81 and moves down. The first word on a line is never moved, so
    // a word longer than 50 characters is not split and overruns the width.
    if (column > kHelpColumn && column + 1 + word.size() > kHelpWidth) {
      out += "\n" + std::string(kHelpColumn, ' ');
      column = kHelpColumn;
    } else if (column > kHelpColumn) {
      out += ' ';
      ++column;
    }
    out += word;
    // Counts bytes, which equal columns only for ASCII, so an explanation with other characters
    // would wrap early.
    column += word.size();
    // After the last word this is one past the end of the text, which ends the loop.
    i = space + 1;
  }
  return out + "\n";
}

// "  -C DIR, --directory DIR", "      --result".
std::string OptionName(const CommandOption& o) {
  // The space belongs to the value, so an option without one gets no trailing blank.
  const std::string value = o.value.empty() ? "" : " " + std::string(o.value);
  // Four blanks stand in for a short flag, a comma and a space, as in "-C, ", so long flags start
  // in the same column. Where the short flag also shows a value, the long one is pushed right by
  // its length.
  const std::string short_name =
      o.short_flag.empty() ? "    " : std::string(o.short_flag) + value + ", ";
  return "  " + short_name + std::string(o.flag) + value;
}

// Entries keep the order of the table, and the scope must match exactly: verify's options are not
// added when submit's are asked for. HelpText sees to that by including VerifyHelp.
std::string OptionEntries(Scope scope) {
  std::string out;
  for (const CommandOption& o : Options()) {
    if (o.scope == scope) out += HelpEntry(OptionName(o), o.about);
  }
  return out;
}

// Settings fields are not in Options(), so they are listed from their own table, whose order is
// kept.
std::string FieldEntries() {
  std::string out;
  for (const SettingsField& f : kSettingsFields) {
    // A field that cannot be edited is printed without dashes and without TEXT, so that it does
    // not read as an option to type.
    std::string name = f.editable ? "      --" + std::string(f.name) + " TEXT"
                                  : "      " + std::string(f.name) + " (shown only)";
    // The width is joined to the explanation before wrapping, so it moves to the next line like
    // any other words when there is no room.
    out += HelpEntry(name, std::string(f.about) + " (" +
                               std::to_string(f.field.width) + " characters)");
  }
  return out;
}

// Ends in one newline like the other blocks; the caller adds another where a blank line is to
// follow.
constexpr char kAbout[] =
    "Verifies a data file for submission to QDA with the module libvqrvfy.so\n"
    "and stages a transfer file as UPLOAD/ZELKIFTP.TRN in the working folder.\n";

// Carries no "usage: " of its own: HelpText puts that before the first usage and seven spaces
// before the others, so the same text serves alone and in the general help.
constexpr char kVerifyUsage[] = "vqrvfy [-C DIR] verify [options] FILE\n";

constexpr char kInspectUsage[] = "vqrvfy inspect [--result] [--json] FILE\n";

constexpr char kSubmitUsage[] =
    "vqrvfy [-C DIR] submit [options] --send-to REMOTE FILE\n";

// Continuation lines are indented by seven spaces, the length of "usage: ", so that the synopses
// line up.
constexpr char kReceiptsUsage[] =
    "vqrvfy [-C DIR] receipts [--json]\n"
    "       vqrvfy [-C DIR] receipts show [--json] ID\n";

constexpr char kConfigUsage[] =
    "vqrvfy [-C DIR] config show [--json]\n"
    "       vqrvfy [-C DIR] config set [--json] KEY OPTIONS\n";

constexpr char kSettingsUsage[] =
    "vqrvfy [-C DIR] settings show [--json]\n"
    "       vqrvfy [-C DIR] settings init [--force] [--json] [FIELD OPTIONS]\n"
    "       vqrvfy [-C DIR] settings set [--json] FIELD OPTIONS\n";

// A list kept by hand, shown in the general help only. A new command needs an entry here besides
// its usage line, its own help and its branch in HelpText.
std::string Commands() {
  return "Commands:\n" +
         HelpEntry("  verify FILE", "runs the module on FILE and checks the "
                                    "upload file it stages") +
         HelpEntry("  inspect FILE", "says what FILE holds, every problem with "
                                     "its line, and what a verification would "
                                     "end in; reads nothing else, writes nothing") +
         HelpEntry("  settings show|init|set",
                   "shows, creates or edits the settings file FTPQDA.CFG") +
         HelpEntry("  submit FILE", "verifies FILE as verify does and, when it is "
                                    "ready, sends the staged file, proves what the "
                                    "server holds and keeps a receipt") +
         HelpEntry("  receipts [show ID]", "lists the receipts and the attempts of "
                                           "earlier submits, or shows one") +
         HelpEntry("  config show|set", "shows or edits VQRVFY.CONF, the defaults "
                                        "of verify and submit") +
         HelpEntry("  help [COMMAND]", "this text, or the options of one "
                                       "command");
}

// Begins each topic's option list, so an option with scope kEvery is documented under every
// command.
std::string CommonOptions() {
  return "Options for every command:\n" + OptionEntries(Scope::kEvery);
}

// Also part of submit's help and of the general one, so its wording has to hold for more than the
// verify topic.
std::string VerifyHelp() {
  return std::string(
             "verify FILE: runs the module on FILE as a host does and reports the\n"
             "result, the upload file, the summary lines and the submission log. After\n"
             "'U' it checks UPLOAD/ZELKIFTP.TRN on its own against FILE and the settings.\n") +
         OptionEntries(Scope::kVerify) +
         "\n"
         "The FTP password is never an argument: it comes from VQRVFY_FTP_PASSWORD\n"
         "(with --user), a netrc file ($NETRC or ~/.netrc), or a prompt when standard\n"
         "input is a terminal (Ctrl-D there cancels).\n";
}

std::string InspectHelp() {
  return std::string(
             "inspect FILE: reads FILE once, with no settings, server or upload\n"
             "folder, and reports its lines and line ends, where its headers and\n"
             "trailers are and what they state, every problem as FILE:LINE: what is\n"
             "wrong (at most 20 of a kind, then the totals), and the outcome a\n"
             "verification would end in ('U', ' ' or 'E' with its message), for a\n"
             "provider in the FEIN table and no I/O fault. FILE is taken from where\n"
             "the command was started. Exit status 0 when the file would verify.\n") +
         OptionEntries(Scope::kInspect);
}

// The options come first and the fields under a heading of their own, because they are drawn from
// two tables.
std::string SettingsHelp() {
  return std::string(
             "settings show|init|set: reads, creates or edits FTPQDA.CFG. init refuses\n"
             "to replace an existing file without --force. Every byte that the module\n"
             "does not own is kept by set. A value longer than its field, or with a\n"
             "character that is not printable ASCII, is refused. Where FTPQDA.CFG is a\n"
             "link, show and set read and rewrite the file it leads to and keep the\n"
             "link, as each verification does; init --force replaces the link itself\n"
             "and leaves that file as it was. A link that leads to no file is neither\n"
             "shown nor edited. Each says what it did with a link. A provider FTP ID\n"
             "with lower-case letters gets a note: the module finds it in the FEIN\n"
             "table in upper case but stamps it into every record as it is spelled.\n") +
         OptionEntries(Scope::kSettings) + "Fields:\n" + FieldEntries();
}

// Lists only submit's own options. The prose says that verify's are taken too, and HelpText prints
// VerifyHelp just before this for them.
std::string SubmitHelp() {
  return std::string(
             "submit FILE: verifies FILE as verify does (every option of verify is\n"
             "taken), and only when the module returned 'U' and the check of\n"
             "UPLOAD/ZELKIFTP.TRN passed sends that file: under a temporary name beside\n"
             "REMOTE, proven by the server's size (and SHA-256 where it offers one) to\n"
             "be the bytes sent, whose SHA-256 is the checked file's, then renamed onto\n"
             "REMOTE. A receipt goes to RECEIPTS/ in the working folder, and every\n"
             "attempt to RECEIPTS/ledger.jsonl. The folder stays held from the\n"
             "verification to the receipt. The password for --send-to's host comes as\n"
             "verify's does: VQRVFY_FTP_PASSWORD and the prompt serve --server's host\n"
             "only; another host needs its own netrc entry.\n") +
         OptionEntries(Scope::kSubmit);
}

std::string ReceiptsHelp() {
  return std::string(
             "receipts [show ID]: lists the receipts in RECEIPTS/, newest first, with\n"
             "the attempts in RECEIPTS/ledger.jsonl that failed or never ended; show\n"
             "gives one receipt whole.\n") +
         OptionEntries(Scope::kReceipts);
}

// The example lines are fixed text, so renaming --server or --require-tls in the option table does
// not change them.
std::string ConfigHelp() {
  return std::string(
             "config show|set: shows or edits VQRVFY.CONF in the working folder, the\n"
             "values verify and submit take when no option gives them (an option always\n"
             "wins). It is TOML with the keys server, user, send_to, require_tls and\n"
             "retries. It is read only when it is a regular file that the user running\n"
             "the command owns and no one else may write; otherwise it is ignored, with\n"
             "a note that says why and what to do. 'set' checks every value first, then\n"
             "writes the whole file anew: a link at its name is replaced, never followed.\n"
             "A password is never kept there: it comes from VQRVFY_FTP_PASSWORD, a\n"
             "netrc file or the prompt, as for verify.\n") +
         OptionEntries(Scope::kConfig) +
         "\n"
         "For example:\n"
         "  vqrvfy config set --server ftp://ftp.example.org/in/ --require-tls yes\n"
         "  vqrvfy config show\n";
}

// Printed for verify, submit and the general help; the other topics leave it out.
constexpr char kEnvironment[] =
    "Environment: VQRVFY_DISPLAY (tty, log or record:PATH), VQRVFY_PAUSE_MS (the\n"
    "pause at the end of a verification, default 2000; 0 when neither standard\n"
    "input nor output is a terminal), VQRVFY_CA_FILE (more TLS certificates to\n"
    "trust), VQRVFY_FTP_DEADLINE_S (seconds a FEIN table fetch may take, default\n"
    "300), VQRVFY_SEND_DEADLINE_S (the same for submit's send), VQRVFY_FTP_PASSWORD,\n"
    "NETRC.\n";

// Each command's exit statuses, under a heading of the caller's.
constexpr char kExitStatus[] =
    "  0 result ' ' or 'U' (and the staged file checked); 1 result 'E', a failed\n"
    "  check of the staged file, a command that could not run or output that\n"
    "  could not be written; 2 usage error; 128 + the signal's number when a\n"
    "  signal ends it (130 Ctrl-C, 131 Ctrl-\\).\n";
constexpr char kInspectExitStatus[] =
    "  0 when 'vqrvfy verify' would end 0 (the module's result and its own check\n"
    "  of the upload file); 1 when it would not, FILE cannot be read or the\n"
    "  output cannot be written; 2 usage error.\n";
constexpr char kSubmitExitStatus[] =
    "  0 only when the file was sent, proven and its receipt written; 1 when it\n"
    "  was not ready, the send failed or could not be proven, or the receipt\n"
    "  could not be written; 2 usage error (no --send-to, --result); 128 + the\n"
    "  signal's number when a signal ends it.\n";
constexpr char kListExitStatus[] =
    "  0 done; 1 a file could not be read or written; 2 usage error.\n";
constexpr char kConfigExitStatus[] =
    "  0 done; 1 VQRVFY.CONF cannot be taken (no TOML, an unknown key, a wrong\n"
    "  value, a secret) or written, the folder is held by a run, or the output\n"
    "  could not be written; 2 usage error.\n";
constexpr char kSettingsExitStatus[] =
    "  0 done; 1 FTPQDA.CFG could not be read or written (or is no settings\n"
    "  file), the folder is held by a run, or the output could not be written;\n"
    "  2 usage error.\n";

}  // namespace

// Each command has a branch that returns; what is left, kHelp and also kVersion, gets the general
// help. Blocks end in a newline, so the "\n" put between them makes one blank line.
std::string HelpText(Command topic) {
  if (topic == Command::kVerify) {
    return std::string("usage: ") + kVerifyUsage + "\n" + kAbout + "\n" +
           CommonOptions() + "\n" + VerifyHelp() + "\n" + kEnvironment + "\n" +
           "Exit status:\n" + kExitStatus;
  }
  // Leaves out kAbout and the environment, unlike verify's.
  if (topic == Command::kInspect) {
    return std::string("usage: ") + kInspectUsage + "\n" + CommonOptions() + "\n" +
           InspectHelp() + "\n" + "Exit status:\n" + kInspectExitStatus;
  }
  if (topic == Command::kSettings) {
    return std::string("usage: ") + kSettingsUsage + "\n" + CommonOptions() +
           "\n" + SettingsHelp() + "\n" + "Exit status:\n" + kSettingsExitStatus;
  }
  // Includes verify's help whole because submit takes those options too; without it the options of
  // scope kVerify would be missing from this topic.
  if (topic == Command::kSubmit) {
    return std::string("usage: ") + kSubmitUsage + "\n" + CommonOptions() + "\n" +
           VerifyHelp() + "\n" + SubmitHelp() + "\n" + kEnvironment + "\n" +
           "Exit status:\n" + kSubmitExitStatus;
  }
  if (topic == Command::kReceipts) {
    return std::string("usage: ") + kReceiptsUsage + "\n" + CommonOptions() + "\n" +
           ReceiptsHelp() + "\n" + "Exit status:\n" + kListExitStatus;
  }
  if (topic == Command::kConfig) {
    return std::string("usage: ") + kConfigUsage + "\n" + CommonOptions() + "\n" +
           ConfigHelp() + "\n" + "Exit status:\n" + kConfigExitStatus;
  }
  // The usages come from the same constants as the single topics, each after the first indented by
  // seven spaces. Since the exit statuses of all commands follow one another here, each gets a
  // heading that names its command.
  return std::string("usage: ") + kVerifyUsage + "       " + kInspectUsage +
         "       " + kSettingsUsage + "       " + kSubmitUsage + "       " + kReceiptsUsage + "       " + kConfigUsage +
         "       vqrvfy help [COMMAND]\n\n" +
         kAbout + "\n" + Commands() + "\n" + CommonOptions() + "\n" + VerifyHelp() +
         "\n" + InspectHelp() + "\n" + SettingsHelp() + "\n" + SubmitHelp() + "\n" +
         ReceiptsHelp() + "\n" + ConfigHelp() + "\n" + kEnvironment + "\n" +
         "Exit status of verify:\n" + kExitStatus + "Exit status of inspect:\n" +
         kInspectExitStatus + "Exit status of settings:\n" + kSettingsExitStatus +
         "Exit status of submit:\n" + kSubmitExitStatus +
         "Exit status of receipts:\n" + kListExitStatus + "Exit status of config:\n" +
         kConfigExitStatus;
}

}  // namespace vqrvfy::cli
