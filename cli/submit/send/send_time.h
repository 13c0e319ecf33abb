// The time of a send: the deadline bounds the whole send, clean-up
// included, so the steps stop early enough to leave it room; a failed try
// waits before the next, longer each time.
#ifndef VQRVFY_CLI_SUBMIT_SEND_SEND_TIME_H_
#define VQRVFY_CLI_SUBMIT_SEND_SEND_TIME_H_

#include <atomic>

#include "cli/submit/send/sender.h"

namespace vqrvfy::cli {

// When the steps of a send that starts now must end: the deadline less the
// time kept for cleaning up (a quarter of what is left, at most 5 s).
SendClock::time_point WorkUntil(SendClock::time_point deadline);

// The bound of a clean-up starting now: 5 s at most, never past the
// deadline. After an interrupt the user is waiting.
SendClock::time_point CleanupUntil(SendClock::time_point deadline);

// Waits before the try after `failures` failed ones: 1 s, 2 s, 4 s, 8 s,
// then 16 s each. False, at once, when that wait would pass `until`; false
// when interrupted during it.
bool WaitBeforeRetry(int failures, SendClock::time_point until,
                     const std::atomic<int>* interrupted);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_SUBMIT_SEND_SEND_TIME_H_
