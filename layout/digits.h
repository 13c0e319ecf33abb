// Decimal digits in fixed-width fields and in text: counts, sizes, pauses,
// percentages and ports are all read and written here.
#ifndef VQRVFY_LAYOUT_DIGITS_H_
#define VQRVFY_LAYOUT_DIGITS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vqrvfy {

// The largest value `width` digits hold.
constexpr uint64_t MaxOfDigits(size_t width) {
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i) v = v * 10 + 9;
  return v;
}

// Reads the digits at the start of `text` into *value, stopping at the
// first character that is not a digit or as soon as the value passes `cap`.
// Returns how many characters were read.
inline size_t ReadDigits(std::string_view text, uint64_t cap,
                         uint64_t* value) {
  uint64_t v = 0;
  size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && v <= cap) {
    v = v * 10 + uint64_t(text[i] - '0');
    ++i;
  }
  *value = v;
  return i;
}

// The value of `digits` (0 when empty); false, leaving *value alone, when
// they are not all digits. Values past 20 digits wrap.
inline bool ParseDigits(std::string_view digits, uint64_t* value) {
  uint64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  *value = v;
  return true;
}

// `value` as `width` digits with leading zeros (its last `width` digits).
inline void FormatDigits(uint64_t value, char* out, size_t width) {
  for (size_t i = width; i > 0; --i) {
    out[i - 1] = char('0' + value % 10);
    value /= 10;
  }
}

// A count with comma groups and no leading zeros: 1234567 -> "1,234,567".
inline std::string GroupedNumber(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace vqrvfy

#endif  // VQRVFY_LAYOUT_DIGITS_H_
