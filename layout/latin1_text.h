// The module's 8-bit (Latin-1) text on its way to a terminal, one rule for
// the library's terminal display and the command's own: control bytes are
// shown, never obeyed. Inline, so that the command, which links only the
// library's exports, follows the same rule.
#ifndef VQRVFY_LAYOUT_LATIN1_TEXT_H_
#define VQRVFY_LAYOUT_LATIN1_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace vqrvfy {

// True for a byte a terminal would obey rather than show: below 0x20 and
// 0x7F (C0 and DEL); with c1, 0x80-0x9F too, which Latin-1 text makes C1
// controls.
inline bool IsControlByte(unsigned char c, bool c1) {
  return c < 0x20 || c == 0x7F || (c1 && c >= 0x80 && c < 0xA0);
}

// The visible spelling of a control byte: "\x1B".
inline std::string EscapedByte(unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
}

// `text` with every control byte other than CR and LF (C0 and DEL; with c1,
// C1 too) spelled as "\xHH"; other bytes pass as they are.
inline std::string VisibleText(std::string_view text, bool c1 = false) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c != '\r' && c != '\n' && IsControlByte(c, c1)) {
      out += EscapedByte(c);
    } else {
      out += char(c);
    }
  }
  return out;
}

// Control characters (C0, DEL and C1) as "\xHH"; bytes from 0xA0 on in
// UTF-8 where the terminal takes it, else as they are. At most `width`
// columns, an escape never cut in two; padded with blanks to `width` when
// pad.
inline std::string ForTerminal(std::string_view text, bool utf8, size_t width,
                               bool pad = false) {
  std::string out;
  size_t cols = 0;
  for (unsigned char c : text) {
    if (cols == width) break;
    if (IsControlByte(c, true)) {
      std::string escaped = EscapedByte(c);
      if (cols + escaped.size() > width) break;
      out += escaped;
      cols += escaped.size();
      continue;
    }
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
    std::string s(value);
    for (char& c : s) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return s.find("UTF-8") != std::string::npos || s.find("UTF8") != std::string::npos;
  }
  return false;
}

}  // namespace vqrvfy

#endif  // VQRVFY_LAYOUT_LATIN1_TEXT_H_
