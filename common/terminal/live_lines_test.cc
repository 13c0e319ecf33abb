// Lines drawn in place as the terminal receives them: the moves up over the
// block, the erase, the lines kept, and the signal handler's erase.
#include "common/terminal/live_lines.h"

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vqrvfy {
namespace {

constexpr char kHide[] = "\x1b[?25l";
constexpr char kShow[] = "\x1b[?25h";

// One frame as drawn over `up` live lines.
std::string Frame(size_t up, const std::vector<std::string>& lines) {
  std::string out = kHide;
  if (up > 0) out += "\x1b[" + std::to_string(up) + "A";
  for (const std::string& line : lines) out += "\r\x1b[2K" + line + "\r\n";
  return out + "\x1b[J" + kShow;
}

std::string Erased(size_t up) {
  return "\x1b[" + std::to_string(up) + "A\r\x1b[J" + kShow;
}

std::string ReadAll(int fd) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  return out;
}

// What the steps write to a pipe, the lines' end (the destructor) included.
std::string Written(const std::function<void(LiveLines&)>& steps) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  {
    LiveLines screen(fds[1]);
    steps(screen);
  }
  ::close(fds[1]);
  std::string out = ReadAll(fds[0]);
  ::close(fds[0]);
  return out;
}

TEST(LiveLinesTest, WhatReachesTheTerminal) {
  std::vector<std::string> ten(10, "x");
  struct Case {
    const char* what;
    std::function<void(LiveLines&)> steps;
    std::string want;
  };
  const Case cases[] = {
      {"nothing drawn, nothing written", [](LiveLines&) {}, ""},
      {"a block, taken down at the end",
       [](LiveLines& s) { s.Draw({"a", "b"}); },
       Frame(0, {"a", "b"}) + Erased(2)},
      {"a redraw moves up over the whole block",
       [](LiveLines& s) {
         s.Draw({"a", "b"});
         s.Draw({"c"});
       },
       Frame(0, {"a", "b"}) + Frame(2, {"c"}) + Erased(1)},
      {"ten lines and more",
       [&ten](LiveLines& s) {
         s.Draw(ten);
         s.Draw(ten);
       },
       Frame(0, ten) + Frame(10, ten) + Erased(10)},
      {"an erase is made once",
       [](LiveLines& s) {
         s.Draw({"a"});
         s.Erase();
         s.Erase();
       },
       Frame(0, {"a"}) + Erased(1)},
      {"kept lines stay, and the next block starts below them",
       [](LiveLines& s) {
         s.Draw({"a", "b"});
         s.Keep();
         s.Draw({"c"});
         s.Keep();
       },
       Frame(0, {"a", "b"}) + Frame(0, {"c"})},
      {"text goes below, the live lines taken down first",
       [](LiveLines& s) {
         s.Draw({"a"});
         s.Write("box\r\n");
         s.Write("more");
       },
       Frame(0, {"a"}) + Erased(1) + "box\r\nmore"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Written(c.steps), c.want);
  }
}

TEST(LiveLinesTest, CountsWhatIsLive) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    LiveLines screen(fds[1]);
    EXPECT_EQ(screen.Count(), 0u);
    screen.Draw({"a", "b", "c"});
    EXPECT_EQ(screen.Count(), 3u);
    screen.Keep();
    EXPECT_EQ(screen.Count(), 0u);
    screen.Draw({"d"});
    EXPECT_EQ(screen.Count(), 1u);
    screen.Erase();
    EXPECT_EQ(screen.Count(), 0u);
  }
  ::close(fds[1]);
  ::close(fds[0]);
}

TEST(LiveLinesTest, RoomOfALineOffATerminal) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_EQ(LiveLines(fds[1]).Room(), 80u);
  ::close(fds[1]);
  ::close(fds[0]);
}

// What the steps write in a child process (the interruption stops every
// later draw of the process), and whether the child's checks held.
std::string InChild(const std::function<bool(int fd)>& steps) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::_exit(steps(fds[1]) ? 0 : 1);
  }
  ::close(fds[1]);
  std::string out = ReadAll(fds[0]);
  ::close(fds[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return out;
}

TEST(LiveLinesTest, TheSignalHandlersErase) {
  // (lines live when the signal comes)
  for (size_t lines : {1u, 4u, 12u}) {
    SCOPED_TRACE(lines);
    std::vector<std::string> block(lines, "x");
    std::string out = InChild([&block](int fd) {
      LiveLines screen(fd);
      screen.Draw(block);
      bool erased = EraseLiveLinesAfterInterrupt();
      // Nothing more is drawn or erased; a message still goes out.
      screen.Draw({"late"});
      screen.Erase();
      screen.Write("said");
      return erased;
    });
    // The cursor shown first, in case a draw was cut short.
    EXPECT_EQ(out, Frame(0, block) + kShow + "\x1b[" + std::to_string(lines) + "A\r\x1b[J" +
                       "said");
  }
}

TEST(LiveLinesTest, WhatTheSignalHandlerLeavesAlone) {
  struct Case {
    const char* what;
    std::function<void(int fd)> steps;
    std::string want;  // the handler's own bytes last
  };
  const Case cases[] = {
      {"lines kept on screen: only the cursor shown",
       [](int fd) {
         static LiveLines screen(fd);  // still there when the signal comes
         screen.Draw({"a"});
         screen.Keep();
       },
       Frame(0, {"a"}) + kShow},
      {"nothing drawn: nothing written",
       [](int fd) {
         static LiveLines screen(fd);
         screen.Write("box");
       },
       "box"},
      {"the lines' owner gone: its descriptor is not written to",
       [](int fd) {
         LiveLines screen(fd);
         screen.Draw({"a"});
       },
       Frame(0, {"a"}) + Erased(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(InChild([&c](int fd) {
                c.steps(fd);
                return !EraseLiveLinesAfterInterrupt();
              }),
              c.want);
  }
}

}  // namespace
}  // namespace vqrvfy
