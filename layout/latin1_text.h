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

}  // namespace vqrvfy

#endif  // VQRVFY_LAYOUT_LATIN1_TEXT_H_
