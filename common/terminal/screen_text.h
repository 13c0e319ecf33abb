// Text on its way to a line of a terminal: the module's 8-bit (Latin-1)
// text shown, never obeyed; a message broken to a width; and whether the
// terminal takes UTF-8. One rule for the library's tty display and the
// command's terminal display.
#ifndef VQRVFY_COMMON_TERMINAL_SCREEN_TEXT_H_
#define VQRVFY_COMMON_TERMINAL_SCREEN_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vqrvfy {

// Control characters (C0, DEL and C1) as "\xHH"; bytes from 0xA0 on in
// UTF-8 where the terminal takes it, else as they are. At most `width`
// columns, an escape never cut in two; padded with blanks to `width` when
// pad.
std::string ForTerminal(std::string_view text, bool utf8, size_t width,
                        bool pad = false);

// A line broken into pieces of at most `width` bytes, at a blank where there
// is one (that blank dropped).
std::vector<std::string> Wrap(std::string_view line, size_t width);

// True when the locale the values name takes UTF-8: the first non-empty of
// LC_ALL, LC_CTYPE and LANG says "UTF-8" (or "UTF8"), in any case.
bool IsUtf8Locale(std::string_view lc_all, std::string_view lc_ctype,
                  std::string_view lang);

}  // namespace vqrvfy

#endif  // VQRVFY_COMMON_TERMINAL_SCREEN_TEXT_H_
