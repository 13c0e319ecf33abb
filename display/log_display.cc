#include "display/displays.h"
#include "common/terminal/quiet_write.h"
#include "layout/latin1_text.h"

namespace vqrvfy {
namespace {

class LogDisplay final : public Display {
 public:
  explicit LogDisplay(int fd) : fd_(fd) {}

  void Show(const PanelView& panel) override {
    panel.set_event_code(0);
    if (panel.name() != ftperror::kName) return;
    // The message carries outside text (an FTP ID, a server's reply):
    // shown, never obeyed by the terminal.
    std::string out = VisibleText(panel.title());
    out += '\n';
    for (const std::string& line : SplitLines(ErrorText(panel))) {
      out += VisibleText(line);
      out += '\n';
    }
    WriteQuietly(fd_, out);
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<Display> MakeLogDisplay(int fd) {
  return std::make_unique<LogDisplay>(fd);
}

}  // namespace vqrvfy
