// VQRVFY.CONF in a real folder: read only when it is this user's own file
// that no one else may write, ignored with a warning otherwise; written
// whole in place of what is at its name; and its values put into the
// command line where no option gave them.
#include "cli/config/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace vqrvfy::cli {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the bytes are flushed and the file closed before chmod. The mode
// is set by chmod because the umask would take bits from one given at creation, and 0664 could end
// up as 0644.
void Write(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// A file that cannot be opened reads as an empty string, so compare with text that is not empty.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets its own new folder, with nothing yet at path_. Teardown removes whatever was
// planted there, and a link is removed without following it.
class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vq-conf-XXXXXX";
    // mkdtemp writes the name over the X's, so the pattern has to be a writable array.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/" + kConfigFileName;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string dir_, path_;
};

// How the name is set up, and what reading it comes to.
struct Case {
  const char* name;
  // Makes what is to be found at path; dir is there for cases that need a second name, such as a
  // link's target.
  std::function<void(const std::string& dir, const std::string& path)> plant;
  ConfigState state;
  IgnoredBecause ignored;
  // Each of these must occur somewhere in the warning; the rest of its wording is left free.
  std::vector<std::string> warning_words;
  bool needs_root = false;
};

// The 5 differs from the command line's default of 3, so it can only have come from the file.
constexpr char kGood[] = "server = 'ftp://h/'\nretries = 5\n";
// What a planted file might hold: a secret and no TOML. Ignored, it is
// never parsed, so neither fails the command nor is repeated.
constexpr char kPlanted[] = "password = hunter2 ]]]\n";

// The write bits of group and others decide, not the read bits: 0644 & 0022 is 0 and is read, 0664
// leaves 0020 and 0606 leaves 0002, so both are ignored. Each planted case expects a state, a
// reason and words of the warning, and LoadConfig must then agree with ReadConfigFile.
TEST_F(ConfigFileTest, ReadOnlyWhenOwnAndClosedToOthers) {
  const std::vector<Case> cases = {
      {"missing", [](auto&, auto&) {}, ConfigState::kMissing, IgnoredBecause::kNone,
       {}},
      {"own, 0644", [](auto&, auto& p) { Write(p, kGood); },
       ConfigState::kRead, IgnoredBecause::kNone, {}},
      {"own, 0600", [](auto&, auto& p) { Write(p, kGood, 0600); },
       ConfigState::kRead, IgnoredBecause::kNone, {}},
      {"group may write",
       [](auto&, auto& p) { Write(p, kPlanted, 0664); },
       ConfigState::kIgnored, IgnoredBecause::kWritableByOthers,
       {"has mode 0664", "so it is ignored", "run: chmod go-w "}},
      {"others may write",
       [](auto&, auto& p) { Write(p, kPlanted, 0606); },
       ConfigState::kIgnored, IgnoredBecause::kWritableByOthers, {"has mode 0606"}},
      {"another user's",
       [](auto&, auto& p) {
         // Written before it is given away, with mode 0644, so the owner alone is the reason it is
         // ignored.
         Write(p, kPlanted);
         ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
       },
       ConfigState::kIgnored, IgnoredBecause::kOtherOwner,
       {"belongs to nobody, not to root who runs the command", "rm "},
       true},
      {"a link to an own good file",
       [](auto& d, auto& p) {
         // The target would be read if it stood at the name itself, so following the link would
         // show up as kRead.
         Write(d + "/real", kGood);
         ASSERT_EQ(::symlink((d + "/real").c_str(), p.c_str()), 0);
       },
       ConfigState::kIgnored, IgnoredBecause::kLink, {"is a symbolic link to ", "/real"}},
      {"a link to nowhere",
       [](auto& d, auto& p) {
         // lstat succeeds on a link without a target, so this counts as ignored and not as
         // missing.
         ASSERT_EQ(::symlink((d + "/none").c_str(), p.c_str()), 0);
       },
       ConfigState::kIgnored, IgnoredBecause::kLink, {"is a symbolic link to "}},
      {"a folder", [](auto&, auto& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); },
       ConfigState::kIgnored, IgnoredBecause::kNotRegularFile, {"is a folder"}},
      // A FIFO would wait for a writer: never opened.
      {"a FIFO", [](auto&, auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       ConfigState::kIgnored, IgnoredBecause::kNotRegularFile, {"is a FIFO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only root may give a file away, so other users pass over this case without a failure.
    if (c.needs_root && ::geteuid() != 0) continue;
    // The name must be free for each case: symlink, mkdir and mkfifo fail when something is
    // already there.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    c.plant(dir_, path_);
    ConfigFile file;
    Error e = ReadConfigFile(dir_, &file);
    // Being ignored is reported in the state and the warning, not as an error.
    ASSERT_FALSE(e) << *e;
    EXPECT_EQ(file.path, path_);
    EXPECT_EQ(file.state, c.state);
    EXPECT_EQ(file.ignored, c.ignored);
    for (const std::string& w : c.warning_words) {
      EXPECT_NE(file.warning.find(w), std::string::npos) << file.warning;
    }
    EXPECT_EQ(file.warning.find("hunter2"), std::string::npos);
    // Whatever was not read must leave the values unset, so nothing from a planted file gets
    // through.
    const bool read = c.state == ConfigState::kRead;
    EXPECT_EQ(file.values.server, read ? std::optional<std::string>("ftp://h/") : std::nullopt);
    EXPECT_EQ(file.values.retries, read ? std::optional<int>(5) : std::nullopt);

    // LoadConfig says the same as a warning, and takes no value from it.
    ConfigValues values;
    std::vector<std::string> warnings;
    ASSERT_FALSE(LoadConfig(dir_, &values, &warnings));
    EXPECT_EQ(warnings, c.state == ConfigState::kIgnored
                            ? std::vector<std::string>{file.warning}
                            : std::vector<std::string>{});
    // These can be equal because the server is a URL; LoadConfig would put the folder before a
    // relative path.
    EXPECT_EQ(values.server, file.values.server);
  }
}

// The text "retries = [" has 11 characters, so the parser stops at column 12, just past the end.
// The last case is a valid TOML comment of 70003 bytes and is refused for its length before any
// parsing.
TEST_F(ConfigFileTest, AnOwnFileThatCannotBeTakenFailsTheRead) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"retries = [", path_ + ":1:12: "},
      {"retries = 3\nsurname = 'x'\n", path_ + ":2: unknown key 'surname'"},
      {"# " + std::string(70000, 'x') + "\n",
       path_ + " is longer than 65536 bytes; VQRVFY.CONF holds a few lines"},
  };
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(reason);
    // Mode 0644 and this user as owner get the file past the ownership checks, so the error comes
    // from its contents or length.
    Write(path_, text);
    ConfigFile file;
    Error e = ReadConfigFile(dir_, &file);
    ASSERT_TRUE(e);
    // A match at position 0 is a prefix test: the place or key is fixed, while the parser's own
    // words after it may vary.
    EXPECT_EQ(e->rfind(reason, 0), 0u) << *e;
    ConfigValues values;
    std::vector<std::string> warnings;
    EXPECT_EQ(LoadConfig(dir_, &values, &warnings), e);
  }
}

// Only a path with neither "://" nor a leading slash is joined to the folder. The join is plain
// text, so "tables/fein/" keeps its final slash.
TEST_F(ConfigFileTest, AFolderTheFileNamesLiesBesideIt) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"FEIN", dir_ + "/FEIN"},
      {"tables/fein/", dir_ + "/tables/fein/"},
      {"/srv/fein", "/srv/fein"},
      {"ftp://h/in/", "ftp://h/in/"},
      {"file:///srv/fein/", "file:///srv/fein/"},
  };
  for (const auto& [given, used] : cases) {
    SCOPED_TRACE(given);
    Write(path_, "server = '" + given + "'\n");
    ConfigValues values;
    std::vector<std::string> warnings;
    ASSERT_FALSE(LoadConfig(dir_, &values, &warnings));
    EXPECT_EQ(values.server, used);
  }
}

// The command line as given, the file's values, and the options as the run
// takes them.
struct Applied {
  // The steps run in the order of the fields: given sets the options, ApplyConfig adds the file's
  // values, and check looks at the result.
  const char* name;
  std::function<void(CommandLine*)> given;
  ConfigValues file;
  std::function<void(const CommandLine&)> check;
};

TEST(ApplyConfigTest, OptionsWinOverTheFile) {
  // Positional, in the order of ConfigValues: server, user, send_to, require_tls, retries.
  // Reordering that struct would change what the cases mean.
  const ConfigValues all{"ftp://file-host/", "file-user", "FILE.TARGET", true, 9};
  const std::vector<Applied> cases = {
      {"nothing given: all from the file", [](CommandLine*) {}, all,
       [](const CommandLine& cl) {
         EXPECT_EQ(cl.verify.server, "ftp://file-host/");
         EXPECT_EQ(cl.verify.user, "file-user");
         EXPECT_TRUE(cl.verify.user_given);
         EXPECT_TRUE(cl.verify.require_tls);
         EXPECT_EQ(cl.submit.send_to, "FILE.TARGET");
         EXPECT_EQ(cl.submit.retries, 9);
       }},
      {"every option given",
       [](CommandLine* cl) {
         cl->verify.server = "ftp://cli-host/";
         cl->verify.user = "cli-user";
         // No argument parser runs here, so the flags that mark an option as given are set by
         // hand.
         cl->verify.user_given = true;
         cl->submit.send_to = "CLI.TARGET";
         cl->submit.retries = 1;
         cl->submit.retries_given = true;
       },
       all,
       [](const CommandLine& cl) {
         EXPECT_EQ(cl.verify.server, "ftp://cli-host/");
         EXPECT_EQ(cl.verify.user, "cli-user");
         EXPECT_TRUE(cl.verify.require_tls);  // the file asks for more safety
         EXPECT_EQ(cl.submit.send_to, "CLI.TARGET");
         EXPECT_EQ(cl.submit.retries, 1);
       }},
      {"--retries 3 as given is kept",
       [](CommandLine* cl) { cl->submit.retries_given = true; }, all,
       [](const CommandLine& cl) { EXPECT_EQ(cl.submit.retries, 3); }},
      {"a user in --server's URL wins over the file's user",
       [](CommandLine* cl) { cl->verify.server = "ftp://url-user@cli-host/"; }, all,
       [](const CommandLine& cl) {
         // The user stays inside the URL: ApplyConfig finds it there and holds back the file's
         // user, but does not copy it to verify.user.
         EXPECT_EQ(cl.verify.user, "");
         EXPECT_FALSE(cl.verify.user_given);
       }},
      {"the file's user over a user in the file's URL",
       [](CommandLine*) {}, {"ftp://url-user@file-host/", "file-user", {}, {}, {}},
       [](const CommandLine& cl) {
         // Both come from the file, so the URL's user does not count as given on the command line
         // and the user key wins.
         EXPECT_EQ(cl.verify.user, "file-user");
         EXPECT_TRUE(cl.verify.user_given);
       }},
      {"require_tls only for an FTP server",
       [](CommandLine* cl) { cl->verify.server = "/srv/fein"; }, all,
       [](const CommandLine& cl) { EXPECT_FALSE(cl.verify.require_tls); }},
      {"require_tls with the default folder", [](CommandLine*) {},
       {{}, {}, {}, true, {}},
       [](const CommandLine& cl) {
         // An empty server is not an FTP URL, so the file's true has no effect.
         EXPECT_EQ(cl.verify.server, "");
         EXPECT_FALSE(cl.verify.require_tls);
       }},
      {"require_tls false takes nothing away",
       [](CommandLine* cl) {
         // ApplyConfig only ever turns require_tls on; a false in the file is the same as no
         // value.
         cl->verify.server = "ftps://h/";
         cl->verify.require_tls = true;
       },
       {{}, {}, {}, false, {}},
       [](const CommandLine& cl) { EXPECT_TRUE(cl.verify.require_tls); }},
      {"an empty file changes nothing", [](CommandLine*) {}, {},
       [](const CommandLine& cl) {
         EXPECT_EQ(cl.verify.server, "");
         EXPECT_FALSE(cl.verify.user_given);
         EXPECT_FALSE(cl.verify.require_tls);
         EXPECT_EQ(cl.submit.send_to, "");
         EXPECT_EQ(cl.submit.retries, 3);
       }},
  };
  for (const Applied& c : cases) {
    SCOPED_TRACE(c.name);
    // A new command line for each case, so that no option carries over from the one before.
    CommandLine cl;
    c.given(&cl);
    ApplyConfig(c.file, &cl);
    c.check(cl);
  }
}

TEST_F(ConfigFileTest, WrittenWholeInPlaceOfALinkNeverThroughIt) {
  const std::string target = dir_ + "/target";
  // Its text and mode both differ from what is written below, so a write through the link would
  // change the text.
  Write(target, "untouched", 0666);
  ASSERT_EQ(::symlink(target.c_str(), path_.c_str()), 0);
  const ConfigValues values{"FEIN", "prov", {}, {}, 4};
  // With no umask the file shows the mode asked for: 0644 stays 0644, and a wider mode would not
  // be hidden. The old mask is put back before the first assertion, since a failure there returns
  // from the test.
  const mode_t old = ::umask(0);
  Error e = WriteConfigFile(dir_, values);
  ::umask(old);
  ASSERT_FALSE(e) << *e;
  EXPECT_EQ(Read(target), "untouched");
  struct stat st;
  // stat would follow a surviving link and report the target as a regular file; lstat looks at the
  // name itself.
  ASSERT_EQ(::lstat(path_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  // Nothing but the file, the link's target and no temporary.
  std::vector<std::string> names;
  // The order of entries is unspecified, hence the sort below; capitals come before small letters,
  // so the configuration file is first.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{kConfigFileName, "target"}));
  ConfigFile file;
  ASSERT_FALSE(ReadConfigFile(dir_, &file));
  EXPECT_EQ(file.state, ConfigState::kRead);
  // ReadConfigFile gives the folder as written; LoadConfig would make it absolute.
  EXPECT_EQ(file.values.server, "FEIN");
  EXPECT_EQ(file.values.user, "prov");
  EXPECT_EQ(file.values.retries, 4);
}

TEST_F(ConfigFileTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  Write(path_, kGood);
  // A folder whose files cannot be made: not for root, who may write
  // anywhere, so a name that is no folder stands in for it.
  const std::string not_a_folder = dir_ + "/plain";
  // A regular file used as a folder makes creation beneath it fail even for root.
  Write(not_a_folder, "");
  Error e = WriteConfigFile(not_a_folder, {"FEIN", {}, {}, {}, {}});
  ASSERT_TRUE(e);
  // The error names the temporary file, which shows that the write failed before it came to
  // replacing anything. What follows "tmp-" is left open.
  EXPECT_NE(e->find("cannot create " + not_a_folder + "/VQRVFY.CONF.tmp-"), std::string::npos)
      << *e;
  EXPECT_EQ(Read(path_), kGood);
}

}  // namespace
}  // namespace vqrvfy::cli
