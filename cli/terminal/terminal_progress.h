// The progress dialog (TRANSDLG) as the command draws it on its terminal:
// the title, the file-type line, a bar with the true share of the data file
// read, the rate and the time left, and the module's record line.
//
// The module refreshes every few records, thousands of times a second: a
// refresh within 50 ms of the last frame is held back and drawn by a
// drawer thread when the 50 ms are over, so the latest count is on screen
// shortly (the last one through the module's closing pause) and the
// terminal never sees more than 20 frames a second.
#ifndef VQRVFY_CLI_TERMINAL_TERMINAL_PROGRESS_H_
#define VQRVFY_CLI_TERMINAL_TERMINAL_PROGRESS_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/terminal/live_lines.h"
#include "cli/terminal/progress_format.h"

namespace vqrvfy::cli {

class TerminalProgress {
 public:
  // file_size: the data file's real size; record_bytes: a record and its
  // line end as the file holds them.
  TerminalProgress(LiveLines* screen, bool utf8, uint64_t file_size,
                   uint64_t record_bytes)
      : screen_(screen), utf8_(utf8), file_size_(file_size), record_bytes_(record_bytes) {}
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;
  ~TerminalProgress() { Stop(); }

  // One refresh, the dialog's fields as the module gave them (NULL: none).
  void Show(const char* title, const char* progress, const char* status);

  // Draws nothing more: a held-back refresh is dropped, the drawer ends.
  // The frame on screen stays until the screen's lines are taken down.
  void Stop();

 private:
  using Clock = std::chrono::steady_clock;

  void DrawLocked(Clock::time_point now);
  void StartDrawerLocked();
  void DrawerLoop();
  double Seconds(Clock::time_point t) const;

  LiveLines* const screen_;
  const bool utf8_;
  const uint64_t file_size_;
  const uint64_t record_bytes_;

  std::mutex mu_;
  std::condition_variable wake_;
  std::thread drawer_;
  bool stop_ = false;
  bool pending_ = false;
  bool drawn_ = false;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_frame_{};
  Clock::time_point last_refresh_{};
  std::string title_, kind_, status_;
  std::optional<uint64_t> records_;
  RateMeter rate_;
};

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_TERMINAL_TERMINAL_PROGRESS_H_
