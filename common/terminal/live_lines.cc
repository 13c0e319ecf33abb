#include "common/terminal/live_lines.h"

#include <unistd.h>

#include <atomic>

#include "common/terminal/quiet_write.h"

namespace vqrvfy {
namespace {

constexpr size_t kMaxWidth = 80;
constexpr size_t kMinWidth = 20;
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";

// What an interrupted program must take down: where the live lines are and
// how many; set once drawing must stop. The library and the command each
// hold their own.
std::atomic<int> g_fd{-1};
std::atomic<int> g_live{0};
std::atomic<bool> g_stopped{false};

// Moves the cursor up n lines, to the top of a block drawn in place.
std::string UpLines(size_t n) { return "\x1b[" + std::to_string(n) + "A"; }

}  // namespace

LiveLines::~LiveLines() {
  Erase();
  // The descriptor may be closed and its number given to a file next.
  int mine = fd_;
  g_fd.compare_exchange_strong(mine, -1);
}

size_t LiveLines::Room() const { return TerminalLineRoom(fd_, kMinWidth, kMaxWidth); }

size_t LiveLines::Count() {
  std::lock_guard<std::mutex> lock(mu_);
  return live_;
}

void LiveLines::Draw(const std::vector<std::string>& lines) {
  std::lock_guard<std::mutex> lock(mu_);
  if (g_stopped.load()) return;
  std::string out = kHideCursor;
  if (live_ > 0) out += UpLines(live_);
  for (const std::string& line : lines) out += "\r\x1b[2K" + line + "\r\n";
  out += "\x1b[J";
  out += kShowCursor;
  WriteQuietly(fd_, out);
  live_ = lines.size();
  g_fd.store(fd_);
  g_live.store(int(live_));
}

void LiveLines::Erase() {
  std::lock_guard<std::mutex> lock(mu_);
  EraseLocked();
}

void LiveLines::Keep() {
  std::lock_guard<std::mutex> lock(mu_);
  live_ = 0;
  g_live.store(0);
}

void LiveLines::Write(std::string_view text) {
  std::lock_guard<std::mutex> lock(mu_);
  EraseLocked();
  WriteQuietly(fd_, text);
}

// After an interruption the handler has taken the lines down already.
void LiveLines::EraseLocked() {
  if (live_ == 0) return;
  if (!g_stopped.load()) WriteQuietly(fd_, UpLines(live_) + "\r\x1b[J" + kShowCursor);
  live_ = 0;
  g_live.store(0);
}

bool EraseLiveLinesAfterInterrupt() {
  g_stopped.store(true);
  int fd = g_fd.load();
  if (fd < 0) return false;
  // No allocation, no stdio from here.
  char buf[48];
  size_t n = 0;
  for (const char* p = kShowCursor; *p != '\0'; ++p) buf[n++] = *p;
  int lines = g_live.load();
  if (lines > 0) {
    char digits[12];
    size_t k = 0;
    for (int v = lines; v > 0 && k < sizeof digits; v /= 10) digits[k++] = char('0' + v % 10);
    buf[n++] = '\x1b';
    buf[n++] = '[';
    while (k > 0) buf[n++] = digits[--k];
    for (char c : {'A', '\r', '\x1b', '[', 'J'}) buf[n++] = c;
  }
  ssize_t ignored = ::write(fd, buf, n);
  (void)ignored;
  return lines > 0;
}

}  // namespace vqrvfy
