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

// Echo and line editing off for the wait, the modes put back afterwards
// (by the interrupt handler when a signal ends the wait). They go off
// before the box and its prompt are drawn: a key pressed as soon as the
// prompt shows is then neither echoed nor dropped.
class Unechoed {
 public:
  explicit Unechoed(int in) : in_(in) {
    if (::tcgetattr(in, &before_) != 0) return;
    struct termios quiet = before_;
    quiet.c_lflag &= ~tcflag_t(ECHO | ICANON);
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    HoldTerminalModes(before_);
    // TCSAFLUSH drops what was typed before the box appeared.
    quiet_ = ::tcsetattr(in, TCSAFLUSH, &quiet) == 0;
    if (!quiet_) ReleaseTerminalModes();
  }
  ~Unechoed() {
    if (!quiet_) return;
    ::tcsetattr(in_, TCSANOW, &before_);
    ReleaseTerminalModes();
  }
  Unechoed(const Unechoed&) = delete;
  Unechoed& operator=(const Unechoed&) = delete;
  bool quiet() const { return quiet_; }

 private:
  int in_;
  struct termios before_;
  bool quiet_ = false;
};

}  // namespace

void ShowErrorBox(LiveLines* screen, int in, std::string_view title,
                  std::string_view message, bool utf8) {
  bool wait = ::isatty(in) == 1;
  if (!wait) {
    screen->Write(BoxText(title, message, screen->Room(), utf8, false));
    return;
  }
  {
    Unechoed modes(in);
    screen->Write(BoxText(title, message, screen->Room(), utf8, true));
    if (modes.quiet()) WaitForKeys(in);
  }
  // The prompt goes; the box stays above what the command writes next.
  screen->Write("\r\x1b[2K");
}

}  // namespace vqrvfy::cli
