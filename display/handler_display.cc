#include "display/handler_display.h"

#include <atomic>
#include <string>

#include "display/displays.h"

namespace vqrvfy {
namespace {

struct Registration {
  VqrvfyDialogHandler handler = nullptr;
  void* context = nullptr;
};

// The handler and its context change together. A spin lock rather than a
// mutex: the Windows build's compilers have none, and it is held only for
// the copy of two pointers, never across the handler's call, so a handler
// may unregister itself.
std::atomic_flag g_busy;  // clear from the start (C++20)
Registration g_registration;

class SpinGuard {
 public:
  SpinGuard() {
    while (g_busy.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~SpinGuard() { g_busy.clear(std::memory_order_release); }
  SpinGuard(const SpinGuard&) = delete;
  SpinGuard& operator=(const SpinGuard&) = delete;
};

Registration Registered() {
  SpinGuard hold;
  return g_registration;
}

const char* TextOrNull(const std::optional<std::string>& s) {
  return s ? s->c_str() : nullptr;
}

// Only the codes GS knows reach the module: a handler's other values mean
// no event.
int16_t EventCode(int32_t returned) {
  return returned == kEndProcessEvent ? kEndProcessEvent : 0;
}

class HandlerDisplay final : public Display {
 public:
  void Show(const PanelView& panel) override {
    Registration r = Registered();
    environment_shown_last_ = r.handler == nullptr;
    if (r.handler == nullptr) {
      EnvironmentDisplay()->Show(panel);
      return;
    }
    PanelFields f = FieldsOf(panel);
    VqrvfyDialog d{};
    d.size = sizeof d;
    d.panel = f.panel.c_str();
    d.mode = f.mode;
    d.title = f.title.c_str();
    d.percent = TextOrNull(f.percent);
    d.progress = TextOrNull(f.progress);
    d.status = TextOrNull(f.status);
    d.message = TextOrNull(f.message);
    panel.set_event_code(EventCode(r.handler(&d, r.context)));
  }

  int16_t Announce(const FetchNotice& notice) override {
    Registration r = Registered();
    if (r.handler == nullptr) return EnvironmentDisplay()->Announce(notice);
    std::string title(notice.title), server(notice.server);
    VqrvfyDialog d{};
    d.size = sizeof d;
    d.panel = "FETCH";
    d.mode = 0;
    d.title = title.c_str();
    d.message = server.c_str();
    return EventCode(r.handler(&d, r.context));
  }

  void Restore() override { EnvironmentDisplay()->Restore(); }
  void EndRun() override { EnvironmentDisplay()->EndRun(); }
  // A refresh the environment's display held back is stale once a handler
  // has had a later one.
  void Flush() override {
    if (environment_shown_last_) EnvironmentDisplay()->Flush();
  }

 private:
  bool environment_shown_last_ = true;
};

}  // namespace

void SetDialogHandler(VqrvfyDialogHandler handler, void* context) noexcept {
  SpinGuard hold;
  g_registration = {handler, handler ? context : nullptr};
}

Display* ProcessDisplay() {
  static HandlerDisplay* instance = new HandlerDisplay;
  return instance;
}

}  // namespace vqrvfy
