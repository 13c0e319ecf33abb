// The module's dialogs, received in the command's own process.
//
// The command registers a dialog handler (VqrvfySetDialogHandler) for the
// call: each dialog is shown with the display the operator asked for (the
// module's own tty and log displays), its error messages are kept for the
// outcome, and with VQRVFY_DISPLAY=record:PATH every GS call is appended to
// PATH as the module's record display writes it. Nothing passes through a
// file of the command's own, so a full or unusable $TMPDIR loses nothing.
#ifndef VQRVFY_TOOLS_DIALOGS_H_
#define VQRVFY_TOOLS_DIALOGS_H_

#include <memory>
#include <string>
#include <vector>

#include "display/panels.h"
#include "vqrvfy.h"

namespace vqrvfy::cli {

class CommandDialogs {
 public:
  enum class Presenter { kTty, kLog };

  // How the operator asked to see the dialogs: VQRVFY_DISPLAY, or tty when
  // stderr is a terminal. With --json nothing may wait for a key, and the
  // tty display's error box waits for Enter: errors go to the log.
  static CommandDialogs FromEnvironment(bool json);

  CommandDialogs(CommandDialogs&&) = default;
  ~CommandDialogs();

  // From now until Finish(), the module's dialogs come here.
  void Install();
  // Gives the dialogs back to the module and takes the progress off the
  // screen.
  void Finish();

  // The error messages shown, in order.
  const std::vector<std::string>& messages() const { return messages_; }
  // Why the record file could not be kept; "" when it was, or none was asked.
  const std::string& record_problem() const { return record_problem_; }

 private:
  CommandDialogs(Presenter presenter, std::string record_path);
  static int32_t VQRVFY_CALL OnDialog(const VqrvfyDialog* dialog, void* self);
  void Show(const VqrvfyDialog& d);
  void Record(const VqrvfyDialog& d);

  Presenter presenter_;
  std::string record_path_;  // "" when the operator set none
  int record_fd_ = -1;
  std::unique_ptr<Display> display_;  // null: the dialogs are only recorded
  bool shows_progress_ = false;
  std::unique_ptr<Panel> transfer_dialog_;
  std::unique_ptr<Panel> error_dialog_;
  std::vector<std::string> messages_;
  std::string record_problem_;
  bool installed_ = false;
};

}  // namespace vqrvfy::cli

#endif  // VQRVFY_TOOLS_DIALOGS_H_
