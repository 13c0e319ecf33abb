// Picks the display from VQRVFY_DISPLAY as each run starts and at every GS
// call a host makes outside a run, and the pause at the end of a
// verification from VQRVFY_PAUSE_MS.
#include <cstdlib>
#include <string>

#include "display/displays.h"
#include "layout/digits.h"
#include "platform/platform.h"

namespace vqrvfy {
namespace {

class EnvironmentDisplayImpl final : public Display {
 public:
  void Show(const PanelView& panel) override { Current()->Show(panel); }
  int16_t Announce(const FetchNotice& notice) override {
    return Current()->Announce(notice);
  }
  void Restore() override {
    if (current_) current_->Restore();
  }
  // Nothing can change the environment while a run is on the host's
  // thread, so the run's refreshes need not look it up again.
  void BeginRun() override {
    in_run_ = true;
    looked_up_ = false;
  }
  void EndRun() override {
    in_run_ = false;
    if (current_) current_->EndRun();
  }
  void Flush() override {
    if (current_) current_->Flush();
  }

 private:
  Display* Current() {
    if (in_run_ && looked_up_) return current_.get();
    looked_up_ = true;
    std::string choice = EnvironmentValue("VQRVFY_DISPLAY");
    if (choice.empty()) choice = DefaultDisplayChoice();
    if (!current_ || choice != choice_) {
      current_.reset();  // closes a recorder's file before opening another
      choice_ = choice;
      if (choice.rfind("record:", 0) == 0) {
        current_ = MakeRecordDisplay(choice.substr(7));
      } else if (choice == "tty") {
        current_ = MakeTerminalDisplay();
      } else if (choice == "gui") {
        current_ = MakeNativeDisplay();
      } else {
        current_ = MakeLogDisplay(2);
      }
    }
    return current_.get();
  }

  std::string choice_;
  std::unique_ptr<Display> current_;
  bool in_run_ = false;
  bool looked_up_ = false;  // in this run
};

constexpr uint32_t kDefaultPauseMs = 2000;
constexpr uint32_t kMaxPauseMs = 600000;

}  // namespace

uint32_t PauseFromEnvironment() {
  std::string env = EnvironmentValue("VQRVFY_PAUSE_MS");
  if (env.empty()) return kDefaultPauseMs;
  std::string_view text(env.c_str());
  uint64_t ms = 0;
  size_t read = ReadDigits(text, kMaxPauseMs, &ms);
  // Digits past the most we pause for are not looked at.
  if (ms > kMaxPauseMs) return kMaxPauseMs;
  if (read < text.size()) return kDefaultPauseMs;
  return uint32_t(ms);
}

Display* EnvironmentDisplay() {
  static EnvironmentDisplayImpl* instance = new EnvironmentDisplayImpl;
  return instance;
}

}  // namespace vqrvfy
