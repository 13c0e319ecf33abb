// The error dialog (FTPERROR) on the command's terminal: a framed box drawn
// below whatever stays on screen, and, when standard input is a terminal,
// a wait for Enter or Esc with the keys typed meanwhile not echoed.
#ifndef VQRVFY_CLI_TERMINAL_ERROR_BOX_H_
#define VQRVFY_CLI_TERMINAL_ERROR_BOX_H_

#include <string_view>

#include "common/terminal/live_lines.h"

namespace vqrvfy::cli {

// Draws the box on screen's terminal (its live lines taken down first) and
// waits when in is a terminal. Keys pressed before the box appeared do not
// close it. Esc closes it once nothing has followed it for 50 ms, so that
// an arrow key's escape sequence does not.
void ShowErrorBox(LiveLines* screen, int in, std::string_view title,
                  std::string_view message, bool utf8);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_TERMINAL_ERROR_BOX_H_
