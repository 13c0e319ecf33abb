// Picks the display from VQRVFY_DISPLAY at every call.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "display/displays.h"

namespace vqrvfy {
namespace {

class EnvironmentDisplayImpl final : public Display {
 public:
  void Show(const PanelView& panel) override { Current()->Show(panel); }
  void Restore() override {
    if (current_) current_->Restore();
  }
  void EndRun() override {
    if (current_) current_->EndRun();
  }

 private:
  Display* Current() {
    const char* env = std::getenv("VQRVFY_DISPLAY");
    std::string choice = env && *env ? env : (::isatty(2) ? "tty" : "log");
    if (!current_ || choice != choice_) {
      current_.reset();  // closes a recorder's file before opening another
      choice_ = choice;
      if (choice.rfind("record:", 0) == 0) {
        current_ = MakeRecordDisplay(choice.substr(7));
      } else if (choice == "tty") {
        current_ = MakeTtyDisplay(2, 0);
      } else {
        // The native dialogs come with the Windows build; until then they
        // report as the log does.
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
