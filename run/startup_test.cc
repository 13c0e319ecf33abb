/*
 * Runs the module against host blocks and a test platform, then checks what start-up left in the
 * run's state, the host's bytes, the recorded dialogs and the folder. Each test arranges its
 * platform and scratch folder first, because start-up reads them inside Go or Call. Go hands back
 * the run so its state can be read, while tests that use Call judge by the host blocks and the
 * recorder. The lock tests add a second holder of the lock file and tell from the created folders
 * whether a run got past LockFolder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "run/folder_lock.h"
#include "run/run.h"
#include "tests/test_support.h"

namespace vqrvfy {
namespace {

using test::HostBlocks;
using test::ScratchFolder;
using test::TestModule;

// Copies by length, not up to a NUL, so blanks and NULs inside a field take part in the
// comparison.
std::string Field(const char* p, size_t n) { return std::string(p, n); }

// With strlen + 1 bytes read from the field, this shows that the text ends exactly there and is
// not followed by padding.
std::string WithNul(const std::string& s) { return s + std::string(1, '\0'); }

// The third case is a directory that already ends in the separator: BuildPaths still adds its own,
// so "C:\" gives "C:\\UPLOAD" with two backslashes.
TEST(StartUp, BuildsPathsFromTheCurrentDirectory) {
  struct Case {
    const char* dir;
    char sep;
    bool upper;
    const char* upload;
    const char* fein;
    const char* pattern;
  };
  const Case cases[] = {
      {"/work/app", '/', false, "/work/app/UPLOAD", "/work/app/FEINTBL.FLE",
       "/work/app/UPLOAD/*.*"},
      {"c:\\work\\app", '\\', true, "C:\\WORK\\APP\\UPLOAD",
       "C:\\WORK\\APP\\FEINTBL.FLE", "C:\\WORK\\APP\\UPLOAD\\*.*"},
      {"C:\\", '\\', true, "C:\\\\UPLOAD", "C:\\\\FEINTBL.FLE",
       "C:\\\\UPLOAD\\*.*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    TestModule t;
    t.platform.directory = c.dir;
    t.platform.separator = c.sep;
    t.platform.uppercase = c.upper;
    t.platform.real_dirs = false;
    // BuildPaths refuses the run when the search finds nothing, and these directories need not
    // exist here, so the answer is set by hand.
    t.platform.find_first_result = true;
    HostBlocks b;
    // File type '2' keeps WritesInFolder false, so the run takes no lock and removes no leftovers.
    b.tc[1] = '2';
    std::unique_ptr<vqrvfy::Run> run = t.Go(b);
    const RunState& m = run->state();
    EXPECT_EQ(b.result(), ' ');
    EXPECT_EQ(Field(m.upload_folder.data(), strlen(c.upload) + 1), WithNul(c.upload));
    EXPECT_EQ(Field(m.fein_table_name.data(), strlen(c.fein) + 1), WithNul(c.fein));
    EXPECT_EQ(Field(m.search_pattern.data(), strlen(c.pattern) + 1), WithNul(c.pattern));
    // The directory is cut to 100 characters and its NUL goes inside those 100, so the rest of the
    // field must still be blank.
    EXPECT_EQ(Field(m.current_directory.data() + 100, 160), std::string(160, ' '));
    EXPECT_EQ(t.platform.created_dirs, std::vector<std::string>{c.upload});
    EXPECT_EQ(t.platform.searches, std::vector<std::string>{c.pattern});
  }
}

// Only the last two digits of the year count: 2095 gives 95 and stays 2095, while 2096 gives 96,
// which is above 95 and becomes 1996.
TEST(StartUp, RunDateCenturyWindow) {
  const std::pair<int, const char*> cases[] = {
      {1996, "19960521"}, {1999, "19990521"}, {2000, "20000521"},
      {2026, "20260521"}, {2095, "20950521"}, {2096, "19960521"},
  };
  ScratchFolder folder;
  for (const auto& [year, want] : cases) {
    TestModule t;
    t.platform.date = {year, 5, 21};
    HostBlocks b;
    b.tc[1] = '2';
    // The date field is eight digits with no NUL, so it is read by length.
    EXPECT_EQ(Field(t.Go(b)->state().run_date.data(), 8), want) << year;
  }
}

TEST(StartUp, ResetsOutcomeAndPicksTheDescription) {
  ScratchFolder folder;
  std::string settings = test::SampleSettings();
  // Makes the record's first 30 characters differ from the second description, so picking the
  // wrong one would show. The digit '2' is 0x32, its low four bits give 2, and the copy starts one
  // description width in.
  settings.replace(0, 30, "ABC" + std::string(27, ' '));
  test::WriteFile("FTPQDA.CFG", settings);
  TestModule t;
  HostBlocks b;
  b.tc[1] = '2';
  // Values as an earlier run might leave them; start-up has to clear both.
  b.tc[VQRVFY_TC_RESULT_CODE] = 'U';
  b.tc[VQRVFY_TC_LOG_COUNT] = 33;
  std::unique_ptr<vqrvfy::Run> run = t.Go(b);
  EXPECT_EQ(b.result(), ' ');
  EXPECT_EQ(b.log_count(), 0);
  // File type '2' picks the second description.
  EXPECT_EQ(Field(run->state().file_type_description.data(), 31),
            WithNul("RESULT FILE                   "));
  const char* title = reinterpret_cast<const char*>(
      t.module->kept.transfer_dialog.block.data() + panel_block::kTitle.offset);
  // The title is 17 characters, a NUL and two blanks. The explicit length keeps the NUL and the
  // blanks in the expected string.
  EXPECT_EQ(Field(title, 20), std::string("File Verification\0  ", 20));
  EXPECT_TRUE(test::Exists("UPLOAD"));
}

// Compares the host blocks whole, so a stray write anywhere in them fails the test, not just one
// in a field somebody thought to check.
TEST(StartUp, FileTypesOtherThanOneTouchNothingElse) {
  for (char type : std::string("023456789")) {
    ScratchFolder folder;
    TestModule t;
    HostBlocks b;
    b.tc[1] = type;
    b.tc[VQRVFY_TC_LOG_COUNT] = 5;
    std::strcpy(b.report.data(), "host text");
    // The copy is taken before the call and then given the only changes allowed: a zero log count,
    // which takes two bytes, and a blank result.
    HostBlocks before = b;
    t.module->Call(b.tc.data(), b.hs.data(), b.report.data());
    before.tc[VQRVFY_TC_LOG_COUNT] = before.tc[VQRVFY_TC_LOG_COUNT + 1] = 0;
    before.tc[VQRVFY_TC_RESULT_CODE] = ' ';
    EXPECT_EQ(b.tc, before.tc) << type;
    EXPECT_EQ(b.hs, before.hs);
    EXPECT_EQ(b.report, before.report);
    EXPECT_TRUE(t.display.lines.empty());
    // BuildPaths runs for these types too, so the upload folder is made even though nothing is
    // written in it.
    EXPECT_TRUE(test::Exists("UPLOAD"));
  }
}

// One way for start-up to fail. The arrange step changes the platform before the call, and the
// message is the plain text before the recorder's escaping.
struct Refusal {
  const char* name;
  std::function<void(TestModule&)> arrange;
  std::string message;
};

TEST(StartUp, RefusalsEndTheRunWithAMessage) {
  // 93 characters, one more than the longest directory accepted.
  const std::string too_long = "/" + std::string(92, 'd');
  const std::vector<Refusal> cases = {
      {"upload folder missing after creation",
       [](TestModule& t) { t.platform.find_first_result = false; },
       "Upload Folder could not be created!\r\n\n(Possible Network Rights issue...)"},
      {"current directory unreadable",
       [](TestModule& t) { t.platform.directory_unreadable = true; },
       "VERIFICATION ERROR: Current folder could not be read!\r\n\r\n"
       "Verification cannot be completed!"},
      {"current directory too long for the paths",
       [too_long](TestModule& t) { t.platform.directory = too_long; },
       "VERIFICATION ERROR: Current folder path is too long!\r\n\r\n"
       "At most 92 characters fit; this one has 93.\r\n\r\n"
       "Verification cannot be completed!"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    TestModule t;
    c.arrange(t);
    HostBlocks b;
    b.tc[1] = '1';
    b.tc[VQRVFY_TC_LOG_COUNT] = 9;
    t.module->Call(b.tc.data(), b.hs.data(), b.report.data());
    EXPECT_EQ(b.result(), 'E');
    // StartUp zeroes the count before anything can fail, so the 9 set above is gone even though
    // the run was refused.
    EXPECT_EQ(b.log_count(), 0);
    // An ASSERT, because the first line is read next and must exist.
    ASSERT_EQ(t.display.lines.size(), 1u);
    std::string json = t.display.lines[0];
    std::string msg = c.message;
    // The recorder escapes CR and LF.
    std::string escaped;
    for (char ch : msg) escaped += ch == '\r' ? "\\r" : ch == '\n' ? "\\n" : std::string(1, ch);
    // The whole recorded line is compared, so the panel, mode and title are checked along with the
    // message.
    EXPECT_EQ(json, "{\"panel\":\"FTPERROR\",\"mode\":0,\"title\":\"Error!\",\"message\":\"" +
                        escaped + "\"}");
  }
}

// The longest directory accepted: 92 characters, 7 for "/UPLOAD" and the NUL fill the 100 bytes of
// the upload folder's field exactly.
TEST(StartUp, DirectoryOfExactly92CharactersIsAccepted) {
  TestModule t;
  t.platform.directory = "/" + std::string(91, 'd');
  t.platform.real_dirs = false;
  t.platform.find_first_result = true;
  HostBlocks b;
  b.tc[1] = '2';
  std::unique_ptr<vqrvfy::Run> run = t.Go(b);
  EXPECT_EQ(b.result(), ' ');
  EXPECT_EQ(Field(run->state().upload_folder.data(), 100),
            "/" + std::string(91, 'd') + "/UPLOAD" + std::string(1, '\0'));
}

}  // namespace
}  // namespace vqrvfy

namespace vqrvfy {
namespace {

// The run's error dialogs, as the recorder shows them.
std::vector<std::string> RunIn(TestModule& t, char mode) {
  HostBlocks b;
  // Sets only the mode; the file type stays as HostBlocks starts it.
  b.tc[0] = uint8_t(mode);
  t.module->Call(b.tc.data(), b.hs.data(), b.report.data());
  std::vector<std::string> errors;
  for (const std::string& l : t.display.lines) {
    // A run that gets further may show other panels, so only the error dialogs are kept.
    if (l.find("FTPERROR") != std::string::npos) errors.push_back(l);
  }
  return errors;
}

// The current folder's lock held through another open of its lock file, as
// another process would hold it.
std::unique_ptr<LockFile> HeldByAnother() {
  std::unique_ptr<LockFile> other;
  // The name is relative, so the scratch folder must be set up before this is called. TryLock is
  // tried only when the open succeeded.
  if (!Platform::Default()->OpenLockFile("VQRVFY.LCK", &other).ok() ||
      !other->TryLock().ok()) {
    // The ASSERT macros return without a value and cannot be used in a function that returns one.
    ADD_FAILURE() << "the lock file cannot be held";
  }
  // The lock lasts as long as the returned object; a caller frees the folder by resetting it.
  return other;
}

TEST(FolderLock, ASecondTransferRunIsRefusedAtOnce) {
  ScratchFolder folder;
  // The text lets the test see that neither opening nor locking the file truncates or rewrites it.
  test::WriteFile("VQRVFY.LCK", "kept as it is");
  std::unique_ptr<LockFile> other = HeldByAnother();
  TestModule t;
  std::vector<std::string> errors = RunIn(t, '1');
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Another verification is running in this folder!"
                           "\\r\\n\\r\\nTry again when it has finished."),
            std::string::npos);
  // Nothing else was touched: not even the upload folder.
  EXPECT_TRUE(t.platform.created_dirs.empty());
  // Result runs write nothing and take no lock: they get as far as their
  // data file (none here).
  TestModule r;
  std::vector<std::string> result_errors = RunIn(r, '2');
  ASSERT_EQ(result_errors.size(), 1u);
  EXPECT_NE(result_errors[0].find("Opening VQR Result file!"), std::string::npos);
  EXPECT_EQ(test::ReadFile("VQRVFY.LCK"), "kept as it is");
  // Once the holder is gone, the folder is free.
  other.reset();
  // A fresh module, so its list of created folders starts empty and an entry can only come from
  // this run.
  TestModule again;
  RunIn(again, '1');
  EXPECT_FALSE(again.platform.created_dirs.empty());
}

// The hold belongs to the process, not to an object here, so each test that takes it has to call
// ReleaseFolder before it ends, or the next test would start with it.
TEST(FolderLock, TheHostsOwnHoldLetsItsRunsGoAhead) {
  ScratchFolder folder;
  ASSERT_EQ(HoldFolder(Platform::Default()), kHeld);
  TestModule t;
  RunIn(t, '1');
  EXPECT_FALSE(t.platform.created_dirs.empty());  // it went past start-up
  // The host's hold still keeps others out after the run.
  std::unique_ptr<LockFile> other;
  ASSERT_TRUE(Platform::Default()->OpenLockFile("VQRVFY.LCK", &other).ok());
  // Busy here means the run did not give up the host's lock when it finished.
  EXPECT_EQ(other->TryLock().code, IoCode::kBusy);
  ReleaseFolder();
  EXPECT_TRUE(other->TryLock().ok());
  // This lock has to go first, or the host could not take the folder again.
  other.reset();
  EXPECT_EQ(HoldFolder(Platform::Default()), kHeld);
  ReleaseFolder();
}

// The host's hold is on one folder's lock file: in any other folder its
// runs take that folder's lock like anyone's.
TEST(FolderLock, AHoldOnOneFolderLetsNoRunSkipTheLockOfAnother) {
  ScratchFolder held_by_the_host;
  ASSERT_EQ(HoldFolder(Platform::Default()), kHeld);
  {
    // The inner block ends this folder, its lock and the module before the host's own hold is
    // released.
    ScratchFolder held_by_another;
    std::unique_ptr<LockFile> other = HeldByAnother();
    TestModule t;
    std::vector<std::string> errors = RunIn(t, '1');
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Another verification is running in this folder!"),
              std::string::npos)
        << errors[0];
    EXPECT_TRUE(t.platform.created_dirs.empty());
  }
  ReleaseFolder();
}

TEST(FolderLock, ALockFileThatIsNotAPlainFileRefusesTheRun) {
  const struct {
    const char* name;
    // Called after the scratch folder is set up, so that the link or folder lands inside it.
    std::function<void()> plant;
    const char* os_text;
  } cases[] = {
      {"a link", [] { ASSERT_EQ(::symlink("elsewhere", "VQRVFY.LCK"), 0); },
       "Too many levels of symbolic links"},
      {"a folder", [] { ASSERT_EQ(::mkdir("VQRVFY.LCK", 0755), 0); }, "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    c.plant();
    TestModule t;
    std::vector<std::string> errors = RunIn(t, '1');
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(std::string("Folder lock VQRVFY.LCK could not be opened!"
                                         "\\r\\n\\r\\n") + c.os_text),
              std::string::npos)
        << errors[0];
    // The link's target does not exist, so finding it would mean the lock file had been created
    // through the link.
    EXPECT_FALSE(test::Exists("elsewhere"));
  }
}

}  // namespace
}  // namespace vqrvfy
