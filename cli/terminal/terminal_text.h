// The module's text on its way to the command's terminal display: control
// characters shown, never obeyed, and lines cut to the terminal's width.
#ifndef VQRVFY_CLI_TERMINAL_TERMINAL_TEXT_H_
#define VQRVFY_CLI_TERMINAL_TERMINAL_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "layout/latin1_text.h"

namespace vqrvfy::cli {

// The module's text for the terminal: the library's own rule.
using vqrvfy::ForTerminal;

// Text the operator gave (a server's URL), read as UTF-8, for one line:
// every control character (line breaks and C1 too) and every byte that is
// not valid UTF-8 as "\xHH"; with !utf8 every byte past ASCII as well.
std::string OperatorText(std::string_view text, bool utf8);

// At most `width` columns of a text made fit for the terminal, counting a
// UTF-8 sequence as one column and any other byte as one; never cut inside
// a sequence.
std::string CutColumns(std::string_view shown, size_t width);

// Every control character other than CR and LF as "\xHH" (C1 too), the
// rest as it is: one column per byte, ready for Wrap.
inline std::string Escaped(std::string_view text) { return VisibleText(text, true); }

// Runs of blanks as one blank, none at either end: the module pads its
// fields ("of TRANSFER FILE        file.").
std::string CollapseBlanks(std::string_view text);

// A line broken into pieces of at most `width` bytes, at a blank where there
// is one.
std::vector<std::string> Wrap(std::string_view line, size_t width);

// Whether a locale takes UTF-8: the library's own rule.
using vqrvfy::IsUtf8Locale;

// IsUtf8Locale for this process's environment.
bool TerminalTakesUtf8();

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_TERMINAL_TERMINAL_TEXT_H_
