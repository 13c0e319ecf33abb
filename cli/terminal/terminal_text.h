// Text on its way to the command's terminal display: the operator's own
// text shown, never obeyed, lines cut to the terminal's width, the module's
// padding taken out. The module's text goes by the shared rule
// (common/terminal/screen_text.h).
#ifndef VQRVFY_CLI_TERMINAL_TERMINAL_TEXT_H_
#define VQRVFY_CLI_TERMINAL_TERMINAL_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace vqrvfy::cli {

// Text the operator gave (a server's URL), read as UTF-8, for one line:
// every control character (line breaks and C1 too) and every byte that is
// not valid UTF-8 as "\xHH"; with !utf8 every byte past ASCII as well.
std::string OperatorText(std::string_view text, bool utf8);

// At most `width` columns of a text made fit for the terminal, counting a
// UTF-8 sequence as one column and any other byte as one; never cut inside
// a sequence.
std::string CutColumns(std::string_view shown, size_t width);

// Runs of blanks as one blank, none at either end: the module pads its
// fields ("of TRANSFER FILE        file.").
std::string CollapseBlanks(std::string_view text);

// IsUtf8Locale for this process's environment.
bool TerminalTakesUtf8();

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_TERMINAL_TERMINAL_TEXT_H_
