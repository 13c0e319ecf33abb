/*
 * Draws the progress dialog from two threads: Show draws at once when a frame is due, and
 * otherwise leaves the refresh to the drawer thread. The mutex guards the fields, the screen calls
 * made here and the frame times. The drawer starts with the first held-back refresh and runs until
 * Stop joins it.
 */
#include "cli/terminal/terminal_progress.h"

#include <pthread.h>
#include <signal.h>

#include <vector>

#include "cli/terminal/terminal_text.h"
#include "common/terminal/drawer_thread.h"
#include "common/terminal/screen_text.h"

namespace vqrvfy::cli {
namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds(50);

}  // namespace

void TerminalProgress::Show(const char* title, const char* progress, const char* status) {
  std::lock_guard<std::mutex> lock(mu_);
  title_ = title ? title : "";
  kind_ = CollapseBlanks(progress ? progress : "");
  status_ = status ? status : "";
  Clock::time_point now = Clock::now();
  records_ = RecordsInStatus(status_);
  // A status without a count adds no sample, and its frame has neither share nor rate.
  if (records_) rate_.Add(Seconds(now), *records_);
  last_refresh_ = now;
  if (!drawn_ || now - last_frame_ >= kFrameInterval) {
    DrawLocked(now);
    return;
  }
  pending_ = true;
  StartDrawerLocked();
}

void TerminalProgress::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
    pending_ = false;
  }
  wake_.notify_one();
  // Joined with the mutex released, because the drawer needs it to see stop_ and leave.
  if (drawer_.joinable()) drawer_.join();
  drawn_ = false;
}

double TerminalProgress::Seconds(Clock::time_point t) const {
  return std::chrono::duration<double>(t - start_).count();
}

// One frame, in one write.
void TerminalProgress::DrawLocked(Clock::time_point now) {
  size_t room = screen_->Room();
  ProgressFigures figures;
  if (records_) {
    figures.share = ShareRead(*records_, record_bytes_, file_size_);
    // The rate up to the last refresh: a frame drawn later (in the module's
    // pause) must not show it falling.
    figures.rate = rate_.PerSecond(Seconds(last_refresh_), *records_);
    // At 100% no time left is shown.
    if (figures.rate && PartsOf(figures.share, 100) < 100) {
      figures.seconds_left = SecondsLeft(figures.share, *figures.rate, record_bytes_);
    }
  }
  screen_->Draw({ForTerminal(title_, utf8_, room), ForTerminal(kind_, utf8_, room),
                 BarLine(figures, room, utf8_), ForTerminal(status_, utf8_, room)});
  drawn_ = true;
  last_frame_ = now;
  pending_ = false;
}

void TerminalProgress::StartDrawerLocked() {
  // After a Stop the thread is no longer joinable, so a later Show starts a new one, which would
  // end at once if stop_ stayed set.
  if (!drawer_.joinable()) {
    stop_ = false;
    drawer_ = std::thread(&TerminalProgress::DrawerLoop, this);
  }
  wake_.notify_one();
}

void TerminalProgress::DrawerLoop() {
  LeaveSignalsToOtherThreads();
  std::unique_lock<std::mutex> lock(mu_);
  while (!stop_) {
    if (!pending_) {
      wake_.wait(lock);
      continue;
    }
    // Worked out anew after each wake, since Show may have drawn meanwhile and moved last_frame_.
    // Early or spurious wakes just go round the loop again.
    Clock::time_point due = last_frame_ + kFrameInterval;
    if (Clock::now() < due) {
      wake_.wait_until(lock, due);
      continue;
    }
    DrawLocked(Clock::now());
  }
}

}  // namespace vqrvfy::cli
