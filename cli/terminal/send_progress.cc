/*
 * Shows a running send as two lines on stderr, the title above a bar with its figures. The
 * constructor decides once whether there is a screen, and without one Update and Finish do
 * nothing. An Update that passes the time limit feeds the rate meter, builds the figures and
 * redraws both lines.
 */
#include "cli/terminal/send_progress.h"

#include <unistd.h>

#include <cstdio>

#include "cli/terminal/terminal_text.h"
#include "common/terminal/bar.h"

namespace vqrvfy::cli {

std::string ByteRateText(double bytes_per_second) {
  const char* units[] = {"B/s", "kB/s", "MB/s", "GB/s"};
  int unit = 0;
  // 999.5 is where "%.0f" would round up to 1000, so the next unit takes over there: 999.6 becomes
  // "1.00 kB/s".
  while (bytes_per_second >= 999.5 && unit < 3) {
    bytes_per_second /= 1000;
    ++unit;
  }
  char text[32];
  // The limits sit at the rounding points, to keep three digits: 99.96 kB prints as "100", not
  // "100.0".
  const char* format = bytes_per_second >= 99.95 || unit == 0 ? "%.0f %s"
                       : bytes_per_second >= 9.995            ? "%.1f %s"
                                                              : "%.2f %s";
  std::snprintf(text, sizeof text, format, bytes_per_second, units[unit]);
  return text;
}

SendProgress::SendProgress(const std::string& title, bool json) : start_(Clock::now()) {
  if (json || ::isatty(2) != 1) return;
  screen_ = std::make_unique<LiveLines>(2);
  utf8_ = TerminalTakesUtf8();
  title_ = OperatorText(title, utf8_);
}

SendProgress::~SendProgress() { Finish(); }

void SendProgress::Update(uint64_t sent, uint64_t total) {
  if (!screen_) return;
  const Clock::time_point now = Clock::now();
  const bool done = total > 0 && sent >= total;
  // The completing call skips the limit, or its frame could be lost. A skipped call gives the
  // meter no sample either.
  if (!done && now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  const double at = std::chrono::duration<double>(now - start_).count();
  rate_.Add(at, sent);
  const Share share{sent, total};
  std::string figures = PercentText(share);
  if (done) {
    // The last bytes may still sit in the connection's buffers.
    figures += "  waiting for the server";
  } else if (std::optional<double> rate = rate_.PerSecond(at, sent); rate && *rate > 0) {
    figures += "  " + ByteRateText(*rate);
    if (total > sent) figures += "  " + TimeLeftText(double(total - sent) / *rate);
  }
  const size_t room = screen_->Room();
  screen_->Draw({CutColumns(title_, room), BarWithText(share, figures, room, utf8_)});
}

void SendProgress::Finish() {
  if (screen_) screen_->Erase();
  // With the screen gone, a later Update or the destructor's second Finish has no effect.
  screen_.reset();
}

}  // namespace vqrvfy::cli
