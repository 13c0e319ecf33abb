/*
 * Turns one steady-clock deadline into three answers: when the work must stop, how long a clean-up
 * may take, and whether another try still fits before a given time.
 */
#include "cli/submit/send/send_time.h"

#include <algorithm>
#include <thread>

namespace vqrvfy::cli {
namespace {

constexpr std::chrono::seconds kMaxCleanup{5};
constexpr int kMaxBackoffDoublings = 4;  // 16 s
// How often a wait looks at the interrupt.
constexpr std::chrono::milliseconds kWaitSlice{50};

}  // namespace

SendClock::time_point WorkUntil(SendClock::time_point deadline) {
  const auto now = SendClock::now();
  if (deadline <= now) return deadline;
  // With 60 s left, 5 s are reserved and the work gets 55; with 12 s left, 3 and 9.
  const auto reserve = std::min<SendClock::duration>(kMaxCleanup, (deadline - now) / 4);
  return deadline - reserve;
}

SendClock::time_point CleanupUntil(SendClock::time_point deadline) {
  return std::min(deadline, SendClock::now() + kMaxCleanup);
}

// failures may be 0 (a 1 s wait) but not negative, since it becomes a shift count.
bool WaitBeforeRetry(int failures, SendClock::time_point until,
                     const std::atomic<int>* interrupted) {
  const auto wait = std::chrono::seconds(1 << std::min(failures, kMaxBackoffDoublings));
  const auto end = SendClock::now() + wait;
  // Checked before sleeping, so a wait that no try could follow costs no time.
  if (end >= until) return false;
  // Relative sleeps: a clock made to jump (faketime) cannot make it spin.
  for (auto now = SendClock::now(); now < end; now = SendClock::now()) {
    if (interrupted != nullptr && interrupted->load() != 0) return false;
    std::this_thread::sleep_for(std::min<SendClock::duration>(kWaitSlice, end - now));
  }
  return interrupted == nullptr || interrupted->load() == 0;
}

}  // namespace vqrvfy::cli
