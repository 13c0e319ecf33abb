// Picks the display from VQRVFY_DISPLAY at every call.
#include <cstdlib>
#include <string>

#include "display/displays.h"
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
  void EndRun() override {
    if (current_) current_->EndRun();
  }
  void Flush() override {
    if (current_) current_->Flush();
  }

 private:
  Display* Current() {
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
};

}  // namespace

Display* EnvironmentDisplay() {
  static EnvironmentDisplayImpl* instance = new EnvironmentDisplayImpl;
  return instance;
}

}  // namespace vqrvfy
