// The send's progress on the command's terminal: "Sending to URL" and a bar
// with the share of bytes the server has taken, the rate and the time
// left, drawn in place on stderr at most ten times a second. Nothing when
// stderr is no terminal or the output is JSON.
#ifndef VQRVFY_CLI_TERMINAL_SEND_PROGRESS_H_
#define VQRVFY_CLI_TERMINAL_SEND_PROGRESS_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "cli/terminal/progress_format.h"
#include "common/terminal/live_lines.h"

namespace vqrvfy::cli {

class SendProgress {
 public:
  // title: "Sending to ftp://host/NAME", as given (made fit here).
  SendProgress(const std::string& title, bool json);
  ~SendProgress();
  SendProgress(const SendProgress&) = delete;
  SendProgress& operator=(const SendProgress&) = delete;

  // Bytes taken so far of total.
  void Update(uint64_t sent, uint64_t total);

  // Takes the lines down.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  std::unique_ptr<LiveLines> screen_;
  bool utf8_ = false;
  std::string title_;
  Clock::time_point start_;
  Clock::time_point last_draw_{};
  RateMeter rate_;
};

// "12.3 MB/s": bytes per second in three significant digits.
std::string ByteRateText(double bytes_per_second);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_TERMINAL_SEND_PROGRESS_H_
