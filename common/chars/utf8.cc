#include "common/chars/utf8.h"

namespace vqrvfy {
namespace {

// The length of the valid sequence at s[at] and its code point in *code;
// 0 when there is none.
size_t Decode(std::string_view s, size_t at, char32_t* code) {
  unsigned char c = static_cast<unsigned char>(s[at]);
  if (c < 0x80) {
    *code = c;
    return 1;
  }
  size_t n;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, *code = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, *code = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, *code = c & 0x07;
  } else {
    return 0;  // a continuation byte, C0/C1 (always overlong) or F5-FF
  }
  if (s.size() - at < n) return 0;
  for (size_t k = 1; k < n; ++k) {
    unsigned char d = static_cast<unsigned char>(s[at + k]);
    if ((d & 0xC0) != 0x80) return 0;
    *code = (*code << 6) | (d & 0x3F);
  }
  if ((n == 3 && *code < 0x800) || (n == 4 && *code < 0x10000)) return 0;
  if (*code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

size_t Utf8Length(std::string_view s, size_t at) {
  char32_t code;
  return Decode(s, at, &code);
}

char32_t Utf8CodePoint(std::string_view s, size_t at) {
  char32_t code;
  return Decode(s, at, &code) == 0 ? 0xFFFD : code;
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t n = Utf8Length(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace vqrvfy
