/*
 * Keeps a fetch line on screen with a running count of seconds. Start draws it at once and
 * launches a thread that redraws it each second until Stop ends and joins that thread; mu_ guards
 * the text, start time and stop flag they share.
 */
#include "cli/terminal/fetch_ticker.h"

#include <pthread.h>
#include <signal.h>

#include "cli/terminal/progress_format.h"
#include "cli/terminal/terminal_text.h"
#include "common/terminal/drawer_thread.h"
#include "common/terminal/screen_text.h"

namespace vqrvfy::cli {

void FetchTicker::Start(const char* title, const char* server) {
  // Ends an earlier count before taking mu_, which Stop locks too; assigning over a thread still
  // joinable would terminate the process.
  Stop();
  std::lock_guard<std::mutex> lock(mu_);
  title_ = title ? title : "";
  server_ = server ? server : "";
  since_ = Clock::now();
  stop_ = false;
  DrawLocked();
  ticker_ = std::thread(&FetchTicker::TickLoop, this);
}

void FetchTicker::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  // The lock is released by now: the thread must retake mu_ to see stop_, so joining under it
  // would deadlock.
  wake_.notify_one();
  if (ticker_.joinable()) ticker_.join();
}

void FetchTicker::DrawLocked() {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - since_);
  // The title is the module's text, the server the operator's.
  std::string line = FetchLine(ForTerminal(title_, utf8_, title_.size() * 4),
                               OperatorText(server_, utf8_), uint64_t(seconds.count()));
  screen_->Draw({CutColumns(line, screen_->Room())});
}

// Redraws the line as each whole second passes.
void FetchTicker::TickLoop() {
  LeaveSignalsToOtherThreads();
  std::unique_lock<std::mutex> lock(mu_);
  while (!stop_) {
    auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - since_);
    // Counted from since_, so delays do not add up: at 2.3 s elapsed, the next redraw is due at 3
    // s.
    Clock::time_point due = since_ + elapsed + std::chrono::seconds(1);
    wake_.wait_until(lock, due);
    if (!stop_ && Clock::now() >= due) DrawLocked();
  }
}

}  // namespace vqrvfy::cli
