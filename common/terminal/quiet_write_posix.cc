#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "common/terminal/quiet_write.h"

namespace vqrvfy {

int OpenForAppend(const std::string& path, std::string* why) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                  0666);
  if (fd < 0) {
    // A FIFO that nobody reads refuses a non-blocking writer (ENXIO).
    *why = errno == ENXIO ? "not a regular file (a FIFO that nobody reads)" : std::strerror(errno);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *why = S_ISFIFO(st.st_mode) ? "not a regular file (a FIFO)" : "not a regular file";
    return -1;
  }
  return fd;
}

bool WriteAppended(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t w = ::write(fd, text.data(), text.size());
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    text.remove_prefix(size_t(w));
  }
  return true;
}

void CloseQuietly(int fd) { ::close(fd); }

bool WriteQuietly(int fd, std::string_view text) {
  // Block SIGPIPE for this thread while writing, then take back a SIGPIPE
  // that our own write raised, so the host's handling is never disturbed.
  sigset_t pipe_only, old;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
  sigset_t pending;
  sigpending(&pending);
  bool was_pending = sigismember(&pending, SIGPIPE);

  bool ok = true;
  bool broke = false;
  while (!text.empty()) {
    ssize_t w = ::write(fd, text.data(), text.size());
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {  // a write that takes nothing would never end the loop
      broke = w < 0 && errno == EPIPE;
      ok = false;
      break;
    }
    text.remove_prefix(size_t(w));
  }
  if (broke && !was_pending) {
    struct timespec zero = {0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

size_t TerminalLineRoom(int fd, size_t min_width, size_t max_width) {
  struct winsize ws {};
  size_t cols = max_width + 1;
  if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) cols = ws.ws_col;
  size_t room = cols - 1;
  if (room > max_width) room = max_width;
  return room < min_width ? min_width : room;
}

}  // namespace vqrvfy
