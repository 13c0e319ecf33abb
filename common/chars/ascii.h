// ASCII as the whole tree spells it: case, hex digits and control
// characters, one definition each. Locale-free on purpose: std::toupper
// follows the process's locale, and FTP IDs, schemes and hex are ASCII
// whatever the operator's locale is.
#ifndef VQRVFY_COMMON_CHARS_ASCII_H_
#define VQRVFY_COMMON_CHARS_ASCII_H_

#include <span>
#include <string>
#include <string_view>

namespace vqrvfy {

// 'a'-'z' as 'A'-'Z' (AsciiUpper) or the other way (AsciiLower); every
// other byte as it is.
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The same, in place: for fields and buffers of a fixed size.
inline void MakeAsciiUpper(std::span<char> text) {
  for (char& c : text) c = AsciiUpper(c);
}
inline void MakeAsciiLower(std::span<char> text) {
  for (char& c : text) c = AsciiLower(c);
}

// The same, as a copy.
inline std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  MakeAsciiUpper(out);
  return out;
}
inline std::string AsciiLower(std::string_view text) {
  std::string out(text);
  MakeAsciiLower(out);
  return out;
}

// True when text starts with prefix, ASCII letters compared without case.
constexpr bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
  }
  return true;
}

// A letter or a digit of ASCII.
constexpr bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

enum class HexCase { kUpper, kLower };

// The hex digit of the low four bits of value.
constexpr char HexDigit(unsigned value, HexCase hex_case) {
  return (hex_case == HexCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef")[value & 15];
}

// The value of a hex digit of either case, or -1 for any other byte.
constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes as hex, two digits each: "1B" for "\x1B".
inline std::string HexBytes(std::string_view bytes, HexCase hex_case) {
  std::string out;
  out.reserve(2 * bytes.size());
  for (unsigned char c : bytes) {
    out += HexDigit(c >> 4, hex_case);
    out += HexDigit(c, hex_case);
  }
  return out;
}

// One byte as two hex digits.
inline std::string HexByte(unsigned char c, HexCase hex_case) {
  const char byte = static_cast<char>(c);
  return HexBytes(std::string_view(&byte, 1), hex_case);
}

// A control character of ASCII: a byte below 0x20, or DEL (0x7F).
constexpr bool IsAsciiControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// True when text holds one: in a URL, user, password or FTP command it would
// end the command early and start another.
constexpr bool HasControlCharacter(std::string_view text) {
  for (char c : text) {
    if (IsAsciiControl(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

}  // namespace vqrvfy

#endif  // VQRVFY_COMMON_CHARS_ASCII_H_
