/*
 * Copies text byte by byte, with IsControlByte() choosing the bytes that EscapedByte() spells out.
 */
#include "display/visible_text.h"

namespace vqrvfy {

bool IsControlByte(unsigned char c, bool c1) {
  return c < 0x20 || c == 0x7F || (c1 && c >= 0x80 && c < 0xA0);
}

std::string EscapedByte(unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // The high four bits give the first digit: 0x1B takes kHex[1] and kHex[11], so "1B".
  return std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
}

std::string VisibleText(std::string_view text, bool c1) {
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
