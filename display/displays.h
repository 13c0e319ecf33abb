// The displays that stand in for the dialog library, one per
// VQRVFY_DISPLAY value.
#ifndef VQRVFY_DISPLAY_DISPLAYS_H_
#define VQRVFY_DISPLAY_DISPLAYS_H_

#include <memory>
#include <optional>
#include <string>

#include "display/panels.h"

namespace vqrvfy {

// "log": each error dialog becomes the line "Error!" and the message's lines
// on stderr; progress is not written; nothing waits.
std::unique_ptr<Display> MakeLogDisplay(int fd);

// "record:PATH": each call appends one JSON line to PATH (one write per
// line, O_APPEND) and returns at once with event code 0. A PATH that cannot
// be written is said once on stderr, and the dialogs go there from then on
// as the log display shows them.
std::unique_ptr<Display> MakeRecordDisplay(const std::string& path);

// The JSON line that the record display writes for a panel, without the
// line end.
std::string RecordLine(const PanelView& panel);

// A panel's fields as the record: line and a host's dialog handler show
// them. TRANSDLG (with its whole data): percent, progress with trailing
// spaces removed, status up to its NUL. FTPERROR: message up to its first
// NUL, trailing spaces removed. Fields a panel does not have stay empty;
// a panel with none of them is recorded by name and mode alone.
struct PanelFields {
  std::string panel;
  int16_t mode = 0;
  std::string title;
  std::optional<std::string> percent, progress, status, message;
};
PanelFields FieldsOf(const PanelView& panel);
// The same fields as views into the panel, valid while it lives, each at
// the start of its field: nothing is copied (a refresh comes every ten
// records).
struct PanelFieldViews {
  std::string_view panel;
  int16_t mode = 0;
  std::string_view title;
  std::optional<std::string_view> percent, progress, status, message;
};
PanelFieldViews FieldViewsOf(const PanelView& panel);
// The record display's line for those fields, without the line end.
std::string RecordLine(const PanelFields& fields);

// "tty": the progress dialog drawn in place on the terminal out_fd (title,
// file-type line, bar with percentage, record line), at most 20 frames a
// second and the latest refresh on screen within 50 ms; the error dialog as
// a framed box with the panel's title that waits for Enter when in_fd is a
// terminal. Restore() erases a progress block still drawn in place (a host
// calls it when its run is over); a later refresh starts a new block.
std::unique_ptr<Display> MakeTtyDisplay(int out_fd, int in_fd);

// "gui" on Windows: the panels as Win32 dialogs laid out from their
// definitions (gui_display_windows.cc). The progress dialog is modeless and
// brought up to date at every refresh; the error dialog is modal and
// returns when the operator has closed it. Event code 0 always.
std::unique_ptr<Display> MakeDialogDisplay();

// This OS's part of the choice that VQRVFY_DISPLAY makes
// (display_choice_posix.cc, display_choice_windows.cc): the value used when
// it is unset, and the displays behind "tty" and "gui".
std::string DefaultDisplayChoice();
// VQRVFY_PAUSE_MS: the pause at the end of a verification, in milliseconds
// (default 2000, at most 600000); 0 skips it. The module pauses for it and
// the terminal display times its last frame by it.
uint32_t PauseFromEnvironment();
std::unique_ptr<Display> MakeTerminalDisplay();
std::unique_ptr<Display> MakeNativeDisplay();

// For a host's signal handler (async-signal-safe): shows the cursor, erases
// the progress block that a tty display of this program has in place, and
// stops every tty display of this program from drawing again. True when it
// erased a block, leaving the cursor at the start of a line.
bool RestoreTtyAfterInterrupt();

}  // namespace vqrvfy

#endif  // VQRVFY_DISPLAY_DISPLAYS_H_
