// SendFile and RemoveLeftover for a drop folder (file://), on real folders,
// and as a second user who may not write there.
#include "cli/submit/send/sender.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/send_test_support.h"

namespace vqrvfy::cli {
namespace {

using test::Contents;
using test::NamesIn;
using test::SendScratch;

constexpr char kName[] = "ZELKIFTP.TRN";
// Both names are written out whole, so the tests can plant a file at the temporary's exact path
// before a send begins.
constexpr char kTemporary[] = "ZELKIFTP.TRN.vqrvfy-part";

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The target carries only the final name. The temporary goes in separately through the request, so
// one target serves both the renamed and the straight copies.
SendTarget DropTarget(const SendScratch& s) {
  return test::TargetOf("file://" + s.srv() + "/" + kName);
}

// Runs the same copy twice: once through a temporary, and once with an empty one, which means the
// bytes are written straight to the final name and no rename is reported.
TEST(FileSend, CopiesUnderTheTemporaryThenRenames) {
  for (const char* temporary : {kTemporary, ""}) {
    SCOPED_TRACE(temporary);
    SendScratch s;
    s.Stage(test::SomeBytes(3 << 20));
    SendRequest r = test::RequestFor(s, DropTarget(s), "", temporary);
    std::string stored;
    uint64_t progress = 0;
    // before_store reports the name about to be written. That is the temporary when there is one
    // and the final name otherwise, so a caller knows which file a broken send could leave behind.
    r.before_store = [&](const std::string& name) { stored = name; };
    r.progress = [&](uint64_t sent, uint64_t) { progress = sent; };
    SendOutcome o = SendFile(r);
    EXPECT_TRUE(o.sent && o.proven) << o.error;
    EXPECT_EQ(o.method, "copy");
    EXPECT_EQ(o.proof, Proof::kSize);
    EXPECT_EQ(o.renamed, *temporary != '\0');
    EXPECT_EQ(o.temporary, temporary);
    EXPECT_EQ(stored, *temporary != '\0' ? temporary : kName);
    EXPECT_EQ(o.server_size, s.bytes().size());
    EXPECT_EQ(o.sha256_sent, s.sha256());
    EXPECT_EQ(o.tls_version, "none");
    // Only the last progress call is kept, so this proves that the count ends at the full 3 << 20
    // = 3145728 bytes, not how it grew.
    EXPECT_EQ(progress, s.bytes().size());
    // The set must match exactly: a temporary still lying beside the target fails the test as much
    // as a missing target does.
    EXPECT_EQ(NamesIn(s.srv()), std::set<std::string>{kName});
    EXPECT_TRUE(Contents(s.srv() + "/" + kName) == s.bytes());
    struct stat st;
    ASSERT_EQ(::stat((s.srv() + "/" + kName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
  }
}

TEST(FileSend, AFolderTheUserMayNotWriteIsNamed) {
  SendScratch s;
  s.Stage(test::SomeBytes(1000));
  ::chmod(s.path().c_str(), 0755);
  ::chmod(s.srv().c_str(), 0755);
  SendRequest r = test::RequestFor(s, DropTarget(s), "", kTemporary);
  // As another user (root ignores permissions): its error comes back
  // through a pipe.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipe_fds[0]);
    // The order matters: the groups and the group id go first, since a process that has given up
    // its root user id may no longer change them. The test has to start as root for these calls to
    // succeed.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0) {
      _exit(2);
    }
    // Runs in the child, where a failed EXPECT would never reach the parent's results, so the
    // outcome is sent back as text and judged there.
    SendOutcome o = SendFile(r);
    std::string said = (o.sent ? "sent\n" : "not sent\n") + o.error;
    ssize_t ignored = ::write(pipe_fds[1], said.data(), said.size());
    (void)ignored;
    // _exit ends the child without running destructors or exit handlers, which belong to the
    // parent's copy of the test process and its scratch folder.
    _exit(0);
  }
  ::close(pipe_fds[1]);
  std::string said;
  char buf[512];
  // read returns 0 only once every write end is closed. The parent closed its own above, so the
  // loop ends when the child exits.
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child that could not change user exits with 2 and fails here, so a set-up problem is not
  // taken for a wrong error message.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(Has(said, "not sent\n")) << said;
  EXPECT_TRUE(Has(said, "cannot write in the folder " + s.srv() + "/")) << said;
  EXPECT_TRUE(Has(said, "Permission denied")) << said;
  EXPECT_TRUE(NamesIn(s.srv()).empty());
}

// Each failure is tried with a temporary and straight to the final name. Either way the folder
// must end up empty, because a partial file under the final name could pass for a finished one.
TEST(FileSend, FailuresLeaveNothingThatLooksWhole) {
  struct Case {
    const char* what;
    const char* temporary;
    bool interrupt, changed;
    const char* says;
  };
  const Case cases[] = {
      {"interrupted", kTemporary, true, false, "interrupted"},
      {"interrupted, straight", "", true, false, "interrupted"},
      {"changed since its check", kTemporary, false, true, "changed after its check"},
      {"changed, straight", "", false, true, "changed after its check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SendScratch s;
    s.Stage(test::SomeBytes(5 << 20));
    SendRequest r = test::RequestFor(s, DropTarget(s), "", c.temporary);
    std::atomic<int> interrupted{0};
    r.interrupted = &interrupted;
    if (c.interrupt) {
      // The interrupt is raised from inside the first progress call, so it arrives while the copy
      // is under way. The value 15 must come back in interrupted_by.
      r.progress = [&](uint64_t, uint64_t) { interrupted = 15; };
    }
    // The staged file is left alone. Expecting the digest of other bytes gives the same mismatch
    // as a file that changed after it was checked.
    if (c.changed) r.expected_sha256 = test::Sha256Hex("as checked");
    SendOutcome o = SendFile(r);
    EXPECT_FALSE(o.sent || o.proven);
    EXPECT_TRUE(Has(o.error, c.says)) << o.error;
    EXPECT_EQ(o.interrupted_by, c.interrupt ? 15 : 0);
    EXPECT_TRUE(Has(o.cleanup, "deleted")) << o.cleanup;
    EXPECT_TRUE(NamesIn(s.srv()).empty());
  }
}

// Writing through a symbolic link or a second hard link would overwrite the victim outside the
// folder. Each case must fail, leave the victim's text as it was and add no name to the folder.
TEST(FileSend, NamesSomeoneElsePlantedAreNotWrittenThrough) {
  SendScratch s;
  s.Stage(test::SomeBytes(1000));
  const std::string victim = s.path() + "/victim";
  std::ofstream(victim) << "keep me";
  enum class Planted { kLink, kSecondName, kFile };
  struct Case {
    const char* what;
    const char* temporary;
    const char* at;  // the name in the folder
    Planted planted;
  };
  // A file at the temporary stays someone else's, who could change it
  // after the check: the temporary is always made afresh.
  const Case cases[] = {
      {"a link at the temporary", kTemporary, kTemporary, Planted::kLink},
      {"a file at the temporary", kTemporary, kTemporary, Planted::kFile},
      {"a link at the name", "", kName, Planted::kLink},
      {"a second name of another file", "", kName, Planted::kSecondName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string planted = s.srv() + "/" + c.at;
    if (c.planted == Planted::kFile) {
      std::ofstream(planted) << "planted";
    } else {
      ASSERT_EQ(c.planted == Planted::kLink ? ::symlink(victim.c_str(), planted.c_str())
                                            : ::link(victim.c_str(), planted.c_str()),
                0);
    }
    SendOutcome o = SendFile(test::RequestFor(s, DropTarget(s), "", c.temporary));
    EXPECT_FALSE(o.sent);
    EXPECT_EQ(Contents(victim), "keep me");
    // The two kinds of link are covered by the victim's contents; a plain file has no victim
    // behind it, so its own text is checked.
    if (c.planted == Planted::kFile) {
      EXPECT_EQ(Contents(planted), "planted");
    }
    EXPECT_EQ(NamesIn(s.srv()), std::set<std::string>{c.at});
    ::unlink(planted.c_str());
  }
}

TEST(FileSend, RemoveLeftover) {
  SendScratch s;
  const SendTarget target = DropTarget(s);
  const std::string path = s.srv() + "/" + kTemporary;
  const auto later = SendClock::now() + std::chrono::seconds(5);
  // The unnamed stream closes at the end of the statement, so all 4 bytes are in the file before
  // the first removal looks at its size.
  std::ofstream(path) << "part";
  // The limit is strict: a file of 4 bytes is not smaller than 4 and stays, while the next call's
  // limit of 5 lets it go.
  RemoveOutcome o = RemoveLeftover(target, "", false, kTemporary, 4, later);
  EXPECT_FALSE(o.removed);
  EXPECT_TRUE(Has(o.said, "is left")) << o.said;
  o = RemoveLeftover(target, "", false, kTemporary, 5, later);
  EXPECT_TRUE(o.removed) << o.said;
  EXPECT_TRUE(NamesIn(s.srv()).empty());
  // Once the file is gone the answer is absent, not removed, even with a limit of 0 that no file
  // could be under.
  o = RemoveLeftover(target, "", false, kTemporary, 0, later);
  EXPECT_TRUE(o.absent && !o.removed) << o.said;
}

// Unset and empty both give 300 seconds. Otherwise only plain digits from 1 to 86400 pass; signs,
// spaces, units and exponents are refused.
TEST(SendDeadline, FromTheEnvironment) {
  struct Case {
    const char* value;  // null: unset
    int seconds;        // 0: refused
  };
  const Case cases[] = {
      {nullptr, 300}, {"", 300},     {"1", 1},    {"86400", 86400}, {"0", 0},
      {"86401", 0},   {"-5", 0},     {"+5", 0},   {" 5", 0},        {"5s", 0},
      {"1e3", 0},     {"99999999999999999999", 0}, {"3\x1b[2J", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value) {
      ::setenv("VQRVFY_SEND_DEADLINE_S", c.value, 1);
    } else {
      ::unsetenv("VQRVFY_SEND_DEADLINE_S");
    }
    // Starts at a value no case expects, so a call that succeeds without setting it is caught.
    int seconds = -1;
    Error e = SendDeadlineSeconds(&seconds);
    if (c.seconds > 0) {
      EXPECT_FALSE(e) << *e;
      EXPECT_EQ(seconds, c.seconds);
    } else {
      // ASSERT rather than EXPECT, since the next lines read the error's text and must not run
      // without one.
      ASSERT_TRUE(e);
      EXPECT_TRUE(Has(*e, "VQRVFY_SEND_DEADLINE_S")) << *e;
      // The last case holds a terminal escape character. The message may show the refused value,
      // but not with that raw byte in it.
      EXPECT_FALSE(Has(*e, "\x1b")) << *e;
    }
  }
  ::unsetenv("VQRVFY_SEND_DEADLINE_S");
}

}  // namespace
}  // namespace vqrvfy::cli
