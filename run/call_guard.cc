#include "run/call_guard.h"

#include <atomic>
#include <cstring>
#include <string_view>

#include "display/messages.h"
#include "layout/field.h"
#include "layout/host_blocks.h"

namespace vqrvfy {
namespace {

std::atomic_flag g_call_running;  // clear from the start (C++20)

}  // namespace

CallGuard::CallGuard() noexcept
    : held_(!g_call_running.test_and_set(std::memory_order_acquire)) {}

CallGuard::~CallGuard() {
  if (held_) g_call_running.clear(std::memory_order_release);
}

// The error dialog is not shown. The process has one display, and the
// running call is drawing on it: the terminal's progress block drawn in
// place, a native window that call's thread owns, the host's handler (which
// the host may not have made safe for two threads) and the error panel
// itself are all that call's. A second dialog would garble or race with
// them, so the refusal goes where only this call looks: its own blocks.
void RefuseOverlappingCall(HostView host) {
  host.set_log_count(0);
  const Failure refusal = message::AnotherCallRunning();
  std::string_view text(refusal.text);
  text = text.substr(0, text.find('\0'));
  char* report = host.report_text();
  const void* nul = std::memchr(report, '\0', kReportTextSize);
  size_t at = nul ? size_t(static_cast<const char*>(nul) - report) : kReportTextSize;
  FieldBuilder(report + at, kReportTextSize - at).Add(text).Add("\r\n").Nul();
  host.set_result('E');
}

}  // namespace vqrvfy
