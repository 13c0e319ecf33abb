// The command's own terminal display, used where the module's tty display
// would be: the progress with the true share of the data file, the FEIN
// table's fetch counted up in place, and the error dialog as a box that
// waits for Enter or Esc. Draws on stderr, reads keys from stdin.
#ifndef VQRVFY_CLI_TERMINAL_TERMINAL_DISPLAY_H_
#define VQRVFY_CLI_TERMINAL_TERMINAL_DISPLAY_H_

#include <cstdint>

#include "cli/terminal/fetch_ticker.h"
#include "common/terminal/live_lines.h"
#include "cli/terminal/terminal_progress.h"
#include "vqrvfy.h"

namespace vqrvfy::cli {

class TerminalDisplay {
 public:
  // file_size: the data file's real size; record_bytes: a record and its
  // line end.
  TerminalDisplay(uint64_t file_size, uint64_t record_bytes);
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;
  ~TerminalDisplay() { End(); }

  // One dialog or notice as the handler receives it. Panels other than
  // TRANSDLG, FTPERROR and the FETCH notice are not shown.
  void Show(const VqrvfyDialog& dialog);

  // The run has returned: nothing counts or draws any more, and what is
  // live is taken off the screen.
  void End();

  // True once an error message was shown in a box.
  bool boxed() const { return boxed_; }

 private:
  const bool utf8_;
  LiveLines screen_;
  TerminalProgress progress_;
  FetchTicker fetch_;
  bool boxed_ = false;
};

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_TERMINAL_TERMINAL_DISPLAY_H_
