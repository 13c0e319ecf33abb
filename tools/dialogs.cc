/*
 * Chooses the module's display through the environment, then sits between the module and that
 * display as a dialog handler that copies error messages on the way.
 */
#include "tools/dialogs.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vqrvfy::cli {

CommandDialogs::CommandDialogs(bool json) {
  const char* env = std::getenv("VQRVFY_DISPLAY");
  std::string v = env ? env : "";
  if (v.rfind("record:", 0) == 0) return;  // the operator's record stays
  // An unset or empty variable means tty only if stderr is a terminal; values other than "tty" end
  // up as "log".
  bool tty = !json && (v == "tty" || (v.empty() && ::isatty(2) == 1));
  ::setenv("VQRVFY_DISPLAY", tty ? "tty" : "log", 1);
}

CommandDialogs::~CommandDialogs() { Finish(); }

void CommandDialogs::Install() {
  VqrvfySetDialogHandler(&CommandDialogs::OnDialog, this);
  installed_ = true;
}

void CommandDialogs::Finish() {
  if (!installed_) return;
  installed_ = false;
  // The handler was registered with this object's address, so it must be withdrawn before the
  // object goes away.
  VqrvfySetDialogHandler(nullptr, nullptr);
}

int32_t VQRVFY_CALL CommandDialogs::OnDialog(const VqrvfyDialog* dialog, void* self) {
  auto* dialogs = static_cast<CommandDialogs*>(self);
  // Nothing may escape into the module's call.
  try {
    if (dialog->panel != nullptr && std::strcmp(dialog->panel, "FTPERROR") == 0) {
      dialogs->messages_.push_back(dialog->message ? dialog->message : "");
    }
  } catch (...) {
  }
  return VqrvfyShowDialog(dialog);
}

}  // namespace vqrvfy::cli
