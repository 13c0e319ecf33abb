// The FETCH notice on the command's terminal: while the FEIN table is
// fetched (up to the client's time limits, some 20 s) the operator sees
// "Fetching the FEIN table from SERVER ... N s", the seconds counted up in
// place by a small thread, so the screen is never blank meanwhile.
#ifndef VQRVFY_CLI_TERMINAL_FETCH_TICKER_H_
#define VQRVFY_CLI_TERMINAL_FETCH_TICKER_H_

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "common/terminal/live_lines.h"

namespace vqrvfy::cli {

class FetchTicker {
 public:
  FetchTicker(LiveLines* screen, bool utf8) : screen_(screen), utf8_(utf8) {}
  FetchTicker(const FetchTicker&) = delete;
  FetchTicker& operator=(const FetchTicker&) = delete;
  ~FetchTicker() { Stop(); }

  // Draws the line at 0 s and counts up each second from now on. title and
  // server as the notice gives them (NULL: none).
  void Start(const char* title, const char* server);

  // Counts no more; the line stays until drawn over or taken down.
  void Stop();

 private:
  using Clock = std::chrono::steady_clock;

  void DrawLocked();
  void TickLoop();

  LiveLines* const screen_;
  const bool utf8_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::thread ticker_;
  bool stop_ = false;
  std::string title_, server_;
  Clock::time_point since_{};
};

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_TERMINAL_FETCH_TICKER_H_
