#include "cli/verify/dialogs.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "layout/data_records.h"
#include "layout/panels.h"
#include "cli/terminal/terminal_display.h"

namespace vqrvfy::cli {

CommandDialogs::CommandDialogs(bool json, DataFileShape data) {
  const char* env = std::getenv("VQRVFY_DISPLAY");
  std::string v = env ? env : "";
  if (v.rfind("record:", 0) == 0) {  // the operator's record stays
    recorded_ = true;
    return;
  }
  bool tty = !json && (v == "tty" || (v.empty() && ::isatty(2) == 1));
  if (tty) {
    uint64_t record_bytes = data.result_file ? result_record::kBytesInFile
                                             : transfer_record::kBytesInFile;
    terminal_ = std::make_unique<TerminalDisplay>(data.size, record_bytes);
  }
  // Behind the command's own display the module's draws nothing; the log
  // display is the one that never waits.
  ::setenv("VQRVFY_DISPLAY", "log", 1);
}

CommandDialogs::~CommandDialogs() { Finish(); }

void CommandDialogs::Install() {
  VqrvfySetDialogHandler(&CommandDialogs::OnDialog, this);
  installed_ = true;
}

void CommandDialogs::Finish() {
  if (!installed_) return;
  installed_ = false;
  VqrvfySetDialogHandler(nullptr, nullptr);
  if (terminal_) terminal_->End();
}

bool CommandDialogs::boxed() const { return terminal_ && terminal_->boxed(); }

int32_t VQRVFY_CALL CommandDialogs::OnDialog(const VqrvfyDialog* dialog, void* self) {
  auto* dialogs = static_cast<CommandDialogs*>(self);
  if (dialog == nullptr) return 0;
  // Nothing may escape into the module's call.
  try {
    if (dialog->panel != nullptr && std::strcmp(dialog->panel, ftperror::kName) == 0) {
      dialogs->messages_.push_back(dialog->message ? dialog->message : "");
    }
  } catch (...) {
  }
  if (!dialogs->terminal_) {
    // A refresh comes every ten records, and the log display shows none.
    bool progress = dialog->panel != nullptr && std::strcmp(dialog->panel, transdlg::kName) == 0;
    if (progress && !dialogs->recorded_) return 0;
    return VqrvfyShowDialog(dialog);
  }
  try {
    dialogs->terminal_->Show(*dialog);
  } catch (...) {
  }
  // What the module's tty display answers: no event.
  return 0;
}

}  // namespace vqrvfy::cli
