// The module's dialogs, received in the command's own process.
//
// The command registers a dialog handler (VqrvfySetDialogHandler) for the
// call: it keeps the error messages for the outcome and hands each dialog
// back to the module's own display (VqrvfyShowDialog), which the command
// points at the tty or log display as the operator asked, or leaves at a
// record:PATH the operator set. Nothing passes through a file of the
// command's own, so a full or unusable $TMPDIR loses nothing.
#ifndef VQRVFY_TOOLS_DIALOGS_H_
#define VQRVFY_TOOLS_DIALOGS_H_

#include <string>
#include <vector>

#include "vqrvfy.h"

namespace vqrvfy::cli {

class CommandDialogs {
 public:
  // Reads how the operator asked to see the dialogs (VQRVFY_DISPLAY, or tty
  // when stderr is a terminal) and points the module's display there. With
  // --json nothing may wait for a key, and the tty display's error box
  // waits for Enter: errors go to the log.
  explicit CommandDialogs(bool json);
  CommandDialogs(const CommandDialogs&) = delete;
  CommandDialogs& operator=(const CommandDialogs&) = delete;
  ~CommandDialogs();

  // From now until Finish(), the module's dialogs come here.
  void Install();
  void Finish();

  // The error messages shown, in order.
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  static int32_t VQRVFY_CALL OnDialog(const VqrvfyDialog* dialog, void* self);

  std::vector<std::string> messages_;
  bool installed_ = false;
};

}  // namespace vqrvfy::cli

#endif  // VQRVFY_TOOLS_DIALOGS_H_
