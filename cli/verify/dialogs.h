// The module's dialogs, received in the command's own process.
//
// The command registers a dialog handler (VqrvfySetDialogHandler) for the
// call and keeps the error messages for the report. Where the operator
// would get the module's tty display (VQRVFY_DISPLAY=tty, or unset with
// stderr a terminal, and no --json) the command draws the dialogs itself
// (cli/terminal/terminal_display.h), knowing the data file's real size; otherwise
// it hands each dialog back to the module's own display
// (VqrvfyShowDialog): the log display, or a record:PATH the operator set,
// which so keeps one line per GS call. The log display shows no progress,
// so the refreshes are not handed back to it. Nothing passes through a file
// of the command's own, so a full or unusable $TMPDIR loses nothing.
#ifndef VQRVFY_CLI_VERIFY_DIALOGS_H_
#define VQRVFY_CLI_VERIFY_DIALOGS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vqrvfy.h"

namespace vqrvfy::cli {

class TerminalDisplay;

// The data file as the progress measures it.
struct DataFileShape {
  uint64_t size = 0;         // the real size in bytes
  bool result_file = false;  // 300-character records, else 248
};

class CommandDialogs {
 public:
  // Reads how the operator asked to see the dialogs (VQRVFY_DISPLAY, or tty
  // when stderr is a terminal). With --json nothing may wait for a key, and
  // the terminal's error box waits for one: errors go to the log.
  explicit CommandDialogs(bool json, DataFileShape data = {});
  CommandDialogs(const CommandDialogs&) = delete;
  CommandDialogs& operator=(const CommandDialogs&) = delete;
  ~CommandDialogs();

  // From now until Finish(), the module's dialogs come here. Finish() also
  // takes the terminal display's live lines off the screen.
  void Install();
  void Finish();

  // The error messages shown, in order.
  const std::vector<std::string>& messages() const { return messages_; }

  // True when an error message was shown in a box on the terminal, so that
  // it need not be printed again below it.
  bool boxed() const;

 private:
  static int32_t VQRVFY_CALL OnDialog(const VqrvfyDialog* dialog, void* self);

  std::vector<std::string> messages_;
  std::unique_ptr<TerminalDisplay> terminal_;  // null: the module's display
  // The module's display is a record:PATH, which records every refresh.
  bool recorded_ = false;
  bool installed_ = false;
};

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_VERIFY_DIALOGS_H_
