#include "cli/terminal/error_box.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "cli/terminal/box_text.h"
#include "cli/terminal/interrupt.h"

namespace vqrvfy::cli {
namespace {

// How long the rest of an escape sequence may take to follow its Esc.
constexpr int kSequenceWaitMs = 50;

// Appends what one read gives; false at the end of input or on an error.
bool ReadSome(int in, std::string* burst) {
  char buf[64];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    burst->append(buf, size_t(n));
    return true;
  }
}

// True when input arrives within ms.
bool MoreWithin(int in, int ms) {
  struct pollfd p = {in, POLLIN, 0};
  for (;;) {
    int r = ::poll(&p, 1, ms);
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

// Reads keys until a burst closes the box, or the input ends.
void WaitForKeys(int in) {
  for (;;) {
    std::string burst;
    if (!ReadSome(in, &burst)) return;
    while (burst.back() == '\x1b' && MoreWithin(in, kSequenceWaitMs)) {
      if (!ReadSome(in, &burst)) return;
    }
    if (ClosesBox(burst)) return;
  }
}

// The wait with echo and line editing off, the modes put back afterwards
// (by the interrupt handler when Ctrl-C ends the wait).
void WaitUnechoed(int in) {
  struct termios before;
  if (::tcgetattr(in, &before) != 0) return;
  struct termios quiet = before;
  quiet.c_lflag &= ~tcflag_t(ECHO | ICANON);
  quiet.c_cc[VMIN] = 1;
  quiet.c_cc[VTIME] = 0;
  HoldTerminalModes(before);
  // TCSAFLUSH drops what was typed before the box appeared.
  if (::tcsetattr(in, TCSAFLUSH, &quiet) == 0) WaitForKeys(in);
  ::tcsetattr(in, TCSANOW, &before);
  ReleaseTerminalModes();
}

}  // namespace

void ShowErrorBox(LiveLines* screen, int in, std::string_view title,
                  std::string_view message, bool utf8) {
  bool wait = ::isatty(in) == 1;
  screen->Write(BoxText(title, message, screen->Room(), utf8, wait));
  if (!wait) return;
  WaitUnechoed(in);
  // The prompt goes; the box stays above what the command writes next.
  screen->Write("\r\x1b[2K");
}

}  // namespace vqrvfy::cli
