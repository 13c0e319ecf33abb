// The module's 8-bit (Latin-1) text on its way to a terminal, one rule for
// the library's terminal display and the command's own: control bytes are
// shown, never obeyed. Inline, so that the command, which links only the
// library's exports and common/chars, follows the same rule.
#ifndef VQRVFY_LAYOUT_LATIN1_TEXT_H_
#define VQRVFY_LAYOUT_LATIN1_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "common/chars/ascii.h"
#include "common/chars/spellings.h"

namespace vqrvfy {

// `text` with every control byte other than CR and LF (C0 and DEL; with c1,
// C1 too, which Latin-1 text makes controls) spelled as "\xHH"; other bytes
// pass as they are.
inline std::string VisibleText(std::string_view text, bool c1 = false) {
  return Escaped(text, c1 ? kTerminalSpelling : kLogSpelling);
}

// Control characters (C0, DEL and C1) as "\xHH"; bytes from 0xA0 on in
// UTF-8 where the terminal takes it, else as they are. At most `width`
// columns, an escape never cut in two; padded with blanks to `width` when
// pad.
inline std::string ForTerminal(std::string_view text, bool utf8, size_t width,
                               bool pad = false) {
  std::string out;
  size_t cols = 0;
  for (char byte : text) {
    if (cols == width) break;
    std::string escaped = Escaped(std::string_view(&byte, 1), kTerminalByteSpelling);
    if (escaped.size() > 1) {
      if (cols + escaped.size() > width) break;
      out += escaped;
      cols += escaped.size();
      continue;
    }
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x80 && utf8) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(c);
    }
    ++cols;
  }
  if (pad) out.append(width - cols, ' ');
  return out;
}

// True when the locale the values name takes UTF-8: the first non-empty of
// LC_ALL, LC_CTYPE and LANG says "UTF-8" (or "UTF8"), in any case.
inline bool IsUtf8Locale(std::string_view lc_all, std::string_view lc_ctype,
                         std::string_view lang) {
  for (std::string_view value : {lc_all, lc_ctype, lang}) {
    if (value.empty()) continue;
    const std::string s = AsciiUpper(value);
    return s.find("UTF-8") != std::string::npos || s.find("UTF8") != std::string::npos;
  }
  return false;
}

// Moves the cursor up n lines, to redraw a block drawn in place.
inline std::string UpLines(size_t n) { return "\x1b[" + std::to_string(n) + "A"; }

}  // namespace vqrvfy

#endif  // VQRVFY_LAYOUT_LATIN1_TEXT_H_
