// Counting helpers of the verifications: record counts are 8 digits wide and
// never wrap.
#ifndef VQRVFY_VERIFY_COUNTING_H_
#define VQRVFY_VERIFY_COUNTING_H_

#include <cstdint>
#include <cstring>

namespace vqrvfy {

constexpr uint64_t kMaxRecordCount = 99999999;

// The value of 8 digits; false when they are not all digits.
inline bool ParseCount(const char* digits, uint64_t* value) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return false;
    v = v * 10 + uint64_t(digits[i] - '0');
  }
  *value = v;
  return true;
}

}  // namespace vqrvfy

#endif  // VQRVFY_VERIFY_COUNTING_H_
