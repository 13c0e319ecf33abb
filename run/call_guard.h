// One VQRVFY call at a time in the process.
//
// The state the module keeps between calls (run/module.h) belongs to the
// call that is running. A call made while another runs (from a second
// thread, or from inside the dialog handler) is refused without touching
// it: the C entry takes the guard before anything else.
#ifndef VQRVFY_RUN_CALL_GUARD_H_
#define VQRVFY_RUN_CALL_GUARD_H_

#include "layout/host_view.h"

namespace vqrvfy {

// Takes the process's one call when no other call holds it; gives it back
// when it goes. A flag, not a mutex: the Windows build's compilers have no
// std::mutex, and nothing ever waits for the call.
class CallGuard {
 public:
  CallGuard() noexcept;
  ~CallGuard();
  CallGuard(const CallGuard&) = delete;
  CallGuard& operator=(const CallGuard&) = delete;

  // False: another call is running; this one must be refused.
  bool held() const { return held_; }

 private:
  bool held_;
};

// Ends a call refused because another is running, in the refused call's
// own blocks alone: ResultCode 'E', LogCount 0 (it logged nothing), and the
// refusal's message appended to ReportText as lines, cut where the buffer
// ends. No dialog: the running call owns the display.
void RefuseOverlappingCall(HostView host);

}  // namespace vqrvfy

#endif  // VQRVFY_RUN_CALL_GUARD_H_
