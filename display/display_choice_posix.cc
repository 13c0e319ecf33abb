// The displays of the POSIX build: the terminal display by default when
// standard error is a terminal; no native dialogs, so "gui" reports as the
// log does.
#include <unistd.h>

#include "display/displays.h"

namespace vqrvfy {

std::string DefaultDisplayChoice() { return ::isatty(2) ? "tty" : "log"; }

std::unique_ptr<Display> MakeTerminalDisplay() { return MakeTtyDisplay(2, 0); }

std::unique_ptr<Display> MakeNativeDisplay() { return MakeLogDisplay(2); }

}  // namespace vqrvfy
