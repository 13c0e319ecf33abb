// The command line as the parser reads it: what each argument list becomes,
// and the reason for each refusal; and the help, per command.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/args/command_line.h"
#include "cli/args/help_text.h"
#include "cli/args/options.h"

namespace vqrvfy::cli {
namespace {

using Args = std::vector<std::string>;
using Command = CommandLine::Command;

// A refusal is recorded with EXPECT_FALSE, since the fatal ASSERT form cannot be used in a
// function that returns a value. The test then goes on with whatever the parser left in cl, so
// later mismatches may only follow from the first failure.
CommandLine Parsed(const Args& args) {
  CommandLine cl;
  Error error = ParseCommandLine(args, &cl);
  EXPECT_FALSE(error) << *error;
  return cl;
}

TEST(CommandLineTest, WhatTheArgumentsBecome) {
  // One list covers the ways to give a value: joined to a short flag (-Cwork), as the next
  // argument (--server --help) and after an equals sign (--user=bob). The folder option stands
  // before the command here and after it in the second list.
  CommandLine cl = Parsed({"-Cwork", "verify", "--server", "--help", "--user=bob",
                           "--file-type=2", "--result", "--", "--json"});
  EXPECT_EQ(cl.command, Command::kVerify);
  EXPECT_EQ(cl.directory, "work");
  EXPECT_EQ(cl.verify.server, "--help");  // a value may start with '-'
  EXPECT_EQ(cl.verify.user, "bob");
  EXPECT_TRUE(cl.verify.user_given);
  // The file type is held as one character, so the argument 2 becomes '2', not the number 2.
  EXPECT_EQ(cl.verify.file_type, '2');
  EXPECT_TRUE(cl.verify.result_file);
  EXPECT_EQ(cl.verify.file, "--json");  // after "--" a word is a word
  // The last argument went into verify.file above, so it must not have switched JSON on as well.
  EXPECT_FALSE(cl.json);

  cl = Parsed({"settings", "init", "--directory=w", "--force", "--ftp-id", "A",
               "--header-code=B", "--ftp-id", "C"});
  EXPECT_EQ(cl.command, Command::kSettings);
  EXPECT_EQ(cl.directory, "w");
  EXPECT_EQ(cl.settings.action, "init");
  EXPECT_TRUE(cl.settings.force);
  using Fields = std::vector<std::pair<std::string, std::string>>;
  // Fields stay in the order typed and a repeated one is kept: ftp-id appears twice, with A and
  // then C, on either side of header-code. A container sorted or unique by name would fail here.
  EXPECT_EQ(cl.settings.fields,
            (Fields{{"ftp-id", "A"}, {"header-code", "B"}, {"ftp-id", "C"}}));
}

TEST(CommandLineTest, HelpVersionAndTheirTopics) {
  struct Case {
    Args args;
    // The topic is compared only when the command is kHelp; in the two version rows it is a
    // filler.
    Command command, topic;
  };
  // Help is granted without the arguments a command otherwise wants: verify -h gives no file and
  // settings set --help no field. With both --version and --help, help wins.
  const std::vector<Case> cases = {
      {{"--help"}, Command::kHelp, Command::kHelp},
      {{"help"}, Command::kHelp, Command::kHelp},
      {{"help", "verify"}, Command::kHelp, Command::kVerify},
      {{"help", "settings"}, Command::kHelp, Command::kSettings},
      {{"verify", "-h"}, Command::kHelp, Command::kVerify},
      {{"settings", "set", "--help"}, Command::kHelp, Command::kSettings},
      {{"-C", "w"}, Command::kHelp, Command::kHelp},  // no command: the help
      {{"--version"}, Command::kVersion, Command::kHelp},
      {{"verify", "--version"}, Command::kVersion, Command::kHelp},
      {{"--version", "--help"}, Command::kHelp, Command::kHelp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    CommandLine cl;
    Error error = ParseCommandLine(c.args, &cl);
    // A refusal ends the whole test here, so the rows after it are not tried.
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(cl.command, c.command);
    if (c.command == Command::kHelp) {
      EXPECT_EQ(cl.help_topic, c.topic);
    }
  }
}

// Arguments, the reason they are refused for, and whether it is given as
// JSON.
struct Refusal {
  Args args;
  // The whole message, compared character for character: rewording one in the parser means
  // changing its row here.
  const char* error;
  // Expected even though the parse fails: true where --json was read as an option, be it
  // misplaced, after an unknown command or with a value it does not take; false where it follows
  // "--" and is a plain word.
  bool json;
};
// An unknown long option is named only up to its equals sign, so --bogus=secret-value is reported
// as --bogus and the value is not echoed, while -h=1 is repeated whole. A value that is absent and
// one that is empty get different messages, as the two -C rows show.
const std::vector<Refusal> kRefusals = {
    {{}, "no command given (commands: verify, inspect, settings, submit, receipts, config)",
     false},
    {{"-C"}, "-C needs a value", false},
    {{"-C", ""}, "-C needs a folder", false},
    {{"--directory="}, "--directory needs a folder", false},
    {{"--help=1"}, "--help takes no value", false},
    {{"-h=1"}, "unknown option -h=1 (options follow the command)", false},
    {{"--json", "verify", "A"}, "unknown option --json (options follow the command)",
     true},
    {{"help", "--result"}, "unknown option --result", false},
    // Help or not, every option is read.
    {{"--help", "--bogus"}, "unknown option --bogus (options follow the command)",
     false},
    {{"frob", "--json"},
     "unknown command 'frob' (commands: verify, inspect, settings, submit, receipts, config)",
     true},
    {{"verify", "--json=yes", "A"}, "--json takes no value", true},
    {{"verify", "--bogus=secret-value", "A"}, "unknown option --bogus", false},
    {{"verify", "A", "B"}, "verify takes one data file; 'B' is extra", false},
    {{"verify", "--server=", "A"}, "--server needs a URL or a folder", false},
    {{"verify", "--force", "A"}, "unknown option --force", false},
    {{"verify", "--", "A", "--json"}, "verify takes one data file; '--json' is extra",
     false},
    {{"settings", "show", "extra"},
     "settings show takes no argument 'extra'; fields are options, as in "
     "--ftp-id ID",
     false},
    {{"settings", "set", "--fein-suffix=1"},
     "--fein-suffix is taken from the agency's FEIN table by each "
     "verification and cannot be set",
     false},
    {{"settings", "show", "--ftp-id", "X"},
     "'settings show' changes nothing; use 'settings set --ftp-id VALUE'", false},
    {{"settings", "set", "--file-type-7", "x"}, "unknown option --file-type-7",
     false},
    {{"settings", "--result", "show"}, "unknown option --result", false},
};

TEST(CommandLineTest, RefusalsNameTheReason) {
  for (const Refusal& c : kRefusals) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    CommandLine cl;
    // An accepted list gives an empty Error, which differs from each expected text, so acceptance
    // fails this line too. cl is read afterwards, so the parser has to set json before it returns
    // a refusal.
    EXPECT_EQ(ParseCommandLine(c.args, &cl), Error(c.error));
    EXPECT_EQ(cl.json, c.json);
  }
}

// A password, or anything named like one, is refused by its name alone,
// before anything else is looked at, and never repeated.
TEST(CommandLineTest, SecretsAreRefusedByName) {
  // The secret sits in a different place each time: after an equals sign, as the argument after an
  // upper-case option with no command, among the settings options, and behind the colon of a user
  // name. The last list ends in a secret's name with no value, and must get this refusal, not one
  // about a missing value.
  for (const Args& args : std::vector<Args>{{"verify", "--password=hunter2", "A"},
                                            {"--PASSWD", "hunter2"},
                                            {"settings", "--api-token", "hunter2"},
                                            {"verify", "--user", "bob:hunter2", "A"},
                                            {"-C", "w", "--pwd"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    CommandLine cl;
    // An accepted list becomes a text without the variable's name, so the next check fails with a
    // readable message and no empty Error is dereferenced.
    const std::string error = ParseCommandLine(args, &cl).value_or("(accepted)");
    // The refusal has to say where the password belongs instead.
    EXPECT_NE(error.find("VQRVFY_FTP_PASSWORD"), std::string::npos) << error;
    EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
  }
}

// Whether the help has an entry for `flag` (not "--file-type" in
// "--file-type-1").
bool Names(const std::string& text, std::string_view flag) {
  // The leading space makes the flag start a word, so [--result] in a usage line does not count as
  // an entry.
  const std::string entry = " " + std::string(flag);
  // A hit that turns out to be a longer flag does not end the search; it resumes one character on,
  // so a later true entry is still found.
  for (size_t at = text.find(entry); at != std::string::npos;
       at = text.find(entry, at + 1)) {
    // The end of the text counts as a line end, which also keeps the index in range.
    char next = at + entry.size() < text.size() ? text[at + entry.size()] : '\n';
    if (next == ' ' || next == '\n') return true;
  }
  return false;
}

// Each topic's help names the options of its command and those for every
// command, and nothing wider than 80 columns.
TEST(HelpTextTest, EachCommandItsOwnOptions) {
  struct Topic {
    Command topic;
    std::vector<Scope> scopes;
  };
  // Submit lists verify's scope too, because its help includes the whole of verify's. A new scope
  // has to be added to the kHelp row as well, or its flags count as unwanted there.
  const std::vector<Topic> topics = {
      {Command::kHelp,
       {Scope::kEvery, Scope::kVerify, Scope::kInspect, Scope::kSettings, Scope::kSubmit,
        Scope::kReceipts, Scope::kConfig}},
      {Command::kVerify, {Scope::kEvery, Scope::kVerify}},
      {Command::kInspect, {Scope::kEvery, Scope::kInspect}},
      {Command::kSettings, {Scope::kEvery, Scope::kSettings}},
      {Command::kSubmit, {Scope::kEvery, Scope::kVerify, Scope::kSubmit}},
      {Command::kReceipts, {Scope::kEvery, Scope::kReceipts}},
      {Command::kConfig, {Scope::kEvery, Scope::kConfig}},
  };
  // A flag that several commands take (--json, --result) is wanted where
  // any of them is.
  auto wanted_in = [](const Topic& t, std::string_view flag) {
    // The search goes by flag over all rows. Looking at one row's own scope would call a shared
    // flag unwanted in a topic where another row with the same flag asks for it.
    for (const CommandOption& o : Options()) {
      if (o.flag == flag &&
          std::find(t.scopes.begin(), t.scopes.end(), o.scope) != t.scopes.end()) {
        return true;
      }
    }
    return false;
  };
  for (const Topic& t : topics) {
    const std::string text = HelpText(t.topic);
    SCOPED_TRACE(text);
    for (const CommandOption& o : Options()) {
      bool wanted = wanted_in(t, o.flag);
      // An option outside the topic must be absent, except --json, for which only a missing entry
      // is an error.
      if (wanted || o.flag != "--json") {
        EXPECT_EQ(Names(text, o.flag), wanted) << o.flag;
      }
    }
    size_t start = 0;
    // Lengths leave out the newline: a line of 80 characters passes and one of 81 fails. Text
    // after the last newline is not measured, so each help should end in one.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    }
    // The command list belongs to the general help alone.
    EXPECT_EQ(text.find("Commands:") != std::string::npos, t.topic == Command::kHelp);
  }
}

}  // namespace
}  // namespace vqrvfy::cli
