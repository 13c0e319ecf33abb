// The displays of the Windows build: the native dialogs by default. The
// terminal display draws with POSIX terminal controls, so "tty" reports as
// the log does.
#include "display/displays.h"

namespace vqrvfy {

std::string DefaultDisplayChoice() { return "gui"; }

std::unique_ptr<Display> MakeTerminalDisplay() { return MakeLogDisplay(2); }

std::unique_ptr<Display> MakeNativeDisplay() { return MakeDialogDisplay(); }

// The Windows build draws no progress in place on a terminal.
bool RestoreTtyAfterInterrupt() { return false; }

}  // namespace vqrvfy
