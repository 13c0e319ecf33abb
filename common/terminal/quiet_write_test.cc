// The quiet write and the room of a line drawn in place, on real
// descriptors: a pipe nobody reads, a file, pseudo-terminals of several
// widths.
#include "common/terminal/quiet_write.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace vqrvfy {
namespace {

TEST(QuietWriteTest, AClosedPipeLosesTheTextAndRaisesNoSignal) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  // Were SIGPIPE raised, its default action would end this test.
  EXPECT_FALSE(WriteQuietly(fds[1], "nobody reads this"));
  // With SIGPIPE blocked, as a host may have it, none is left pending.
  sigset_t pipe_only, old, pending;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &pipe_only, &old), 0);
  EXPECT_FALSE(WriteQuietly(fds[1], "nor this"));
  sigpending(&pending);
  bool left = sigismember(&pending, SIGPIPE);
  EXPECT_FALSE(left);
  struct timespec zero = {0, 0};
  if (left) sigtimedwait(&pipe_only, nullptr, &zero);  // or it ends the test
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::close(fds[1]);
}

TEST(QuietWriteTest, AppendsKeepWhatTheFileHeld) {
  char path[] = "/tmp/vqrvfy-quiet-write-XXXXXX";
  int made = ::mkstemp(path);
  ASSERT_GE(made, 0);
  ASSERT_EQ(::write(made, "kept\n", 5), 5);
  ::close(made);
  std::string why;
  int fd = OpenForAppend(path, &why);
  ASSERT_GE(fd, 0) << why;
  EXPECT_TRUE(WriteAppended(fd, "one\n"));
  EXPECT_TRUE(WriteQuietly(fd, "two\n"));
  CloseQuietly(fd);
  std::string text;
  if (FILE* f = std::fopen(path, "rb")) {
    char buf[64];
    text.assign(buf, std::fread(buf, 1, sizeof buf, f));
    std::fclose(f);
  }
  ::unlink(path);
  EXPECT_EQ(text, "kept\none\ntwo\n");
}

TEST(QuietWriteTest, RoomOfALineOnTerminalsOfEveryWidth) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  int tty = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(tty, 0);
  // (columns of the terminal, room of a line)
  const std::pair<unsigned short, size_t> cases[] = {
      {100, 80}, {81, 80}, {80, 79}, {50, 49}, {21, 20}, {20, 20}, {10, 20}, {0, 80}};
  for (auto [cols, room] : cases) {
    struct winsize ws {};
    ws.ws_row = 24;
    ws.ws_col = cols;
    ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &ws), 0);
    EXPECT_EQ(TerminalLineRoom(tty, 20, 80), room) << cols << " columns";
  }
  ::close(tty);
  ::close(master);
  // No terminal: the widest.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_EQ(TerminalLineRoom(fds[1], 20, 80), 80u);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace vqrvfy
