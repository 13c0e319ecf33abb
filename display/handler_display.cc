#include "display/handler_display.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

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
// Whether a handler is registered, read without the lock: the refreshes of
// a run with no handler, one every ten records, then cost one load each.
std::atomic<bool> g_any_handler{false};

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
  if (!g_any_handler.load(std::memory_order_acquire)) return {};
  SpinGuard hold;
  return g_registration;
}

// A field's text and its NUL on the caller's stack, for the handler: a
// refresh comes every ten records, and allocating for each one cost more
// than the rest of a record's work. get() is null for a field the panel
// does not have. A text that starts a field of N characters the panel
// holds whole (`whole`) is copied as the whole field, a copy of one fixed
// size; any other text byte by byte of its length.
template <size_t N, bool whole = true>
class CText {
 public:
  explicit CText(std::optional<std::string_view> s) : present_(s.has_value()) {
    size_t n = present_ ? std::min(s->size(), N) : 0;
    if constexpr (whole) {
      if (present_) std::memcpy(text_, s->data(), N);
    } else if (n > 0) {
      std::memcpy(text_, s->data(), n);
    }
    text_[n] = '\0';
  }
  const char* get() const { return present_ ? text_ : nullptr; }

 private:
  char text_[N + 1];
  bool present_;
};

// Only the codes GS knows reach the module: a handler's other values mean
// no event.
int16_t EventCode(int32_t returned) {
  return returned == kEndProcessEvent ? kEndProcessEvent : 0;
}

// Text into a fixed field: cut to the field, the rest filled with `pad`.
void PutField(char* field, size_t width, const char* text, char pad) {
  size_t n = text ? std::strlen(text) : 0;
  if (n > width) n = width;
  if (n > 0) std::memcpy(field, text, n);
  std::memset(field + n, pad, width - n);
}

void PutTitle(Panel* panel, const char* title) {
  char* t = reinterpret_cast<char*>(panel->block.data() + panel_block::kTitle.offset);
  PutField(t, panel_block::kTitle.width, title, '\0');
}

// The panels a dialog's fields are put back into.
struct RebuiltPanels {
  Panel transfer = MakeTransferDialog();
  Panel error = MakeErrorDialog();
};

PanelView ViewOf(Panel& p) {
  return PanelView{p.block.data(), p.definition.data(), p.work.data(), p.data.data()};
}

// Set while a handler is being called: a handler that shows the call with
// the environment's display lets Flush() reach that display again.
bool g_shown_by_handler = false;

class HandlerDisplay final : public Display {
 public:
  void Show(const PanelView& panel) override {
    Registration r = Registered();
    environment_shown_last_ = r.handler == nullptr;
    if (r.handler == nullptr) {
      EnvironmentDisplay()->Show(panel);
      return;
    }
    PanelFieldViews f = FieldViewsOf(panel);
    const CText<panel_block::kName.width> name(f.panel);
    const CText<panel_block::kTitle.width> title(f.title);
    const CText<transdlg::kPercentDone.width> percent(f.percent);
    const CText<transdlg::kProgressLine.width> progress(f.progress);
    const CText<transdlg::kStatusLine.width> status(f.status);
    // A host's own FTPERROR may hold less than the whole field.
    const CText<ftperror::kDataSize, false> message(f.message);
    VqrvfyDialog d{};
    d.size = sizeof d;
    d.panel = name.get();
    d.mode = f.mode;
    d.title = title.get();
    d.percent = percent.get();
    d.progress = progress.get();
    d.status = status.get();
    d.message = message.get();
    g_shown_by_handler = false;
    panel.set_event_code(EventCode(r.handler(&d, r.context)));
    environment_shown_last_ = g_shown_by_handler;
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
  void BeginRun() override { EnvironmentDisplay()->BeginRun(); }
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

int16_t ShowWithEnvironmentDisplay(const VqrvfyDialog& d) {
  static RebuiltPanels* panels = new RebuiltPanels;
  std::string_view name = d.panel ? d.panel : "";
  Display* shown = EnvironmentDisplay();
  g_shown_by_handler = true;
  if (name == "FETCH") {
    return shown->Announce({d.title ? d.title : "", d.message ? d.message : ""});
  }
  Panel* p = nullptr;
  if (name == transdlg::kName) {
    using namespace transdlg;
    p = &panels->transfer;
    PutField(p->data_chars() + kPercentDone.offset, kPercentDone.width, d.percent, ' ');
    PutField(p->data_chars() + kProgressLine.offset, kProgressLine.width, d.progress, ' ');
    // StatusLine is a text: it ends at its NUL.
    char* status = p->data_chars() + kStatusLine.offset;
    PutField(status, kStatusLine.width, d.status, ' ');
    size_t n = d.status ? std::strlen(d.status) : 0;
    if (n < kStatusLine.width) status[n] = '\0';
  } else if (name == ftperror::kName) {
    p = &panels->error;
    PutField(p->data_chars(), ftperror::kDataSize, d.message, ' ');
  } else {
    return 0;  // no other panel is ever shown
  }
  PutTitle(p, d.title);
  p->set_display_mode(int16_t(d.mode));
  PanelView view = ViewOf(*p);
  shown->Show(view);
  return view.event_code();
}

void SetDialogHandler(VqrvfyDialogHandler handler, void* context) noexcept {
  SpinGuard hold;
  g_registration = {handler, handler ? context : nullptr};
  g_any_handler.store(handler != nullptr, std::memory_order_release);
}

Display* ProcessDisplay() {
  static HandlerDisplay* instance = new HandlerDisplay;
  return instance;
}

}  // namespace vqrvfy
