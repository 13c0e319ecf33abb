#include "inspect/printable.h"

#include <cstdint>
#include <cstring>

namespace vqrvfy::inspect {
namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

inline uint64_t Load(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Non-zero when some byte of w is below 0x20 or above 0x7E. Each test is
// exact for whether such a byte exists (not for which one it is).
inline uint64_t Unprintable(uint64_t w) {
  uint64_t below = (w - kOnes * 0x20) & ~w & kHighs;
  uint64_t above = ((w + kOnes * (127 - 0x7E)) | w) & kHighs;
  return below | above;
}

}  // namespace

bool AllPrintable(const char* p, size_t n) {
  size_t i = 0;
  // Four words a round: one branch per 32 bytes.
  for (; i + 32 <= n; i += 32) {
    if (Unprintable(Load(p + i)) | Unprintable(Load(p + i + 8)) |
        Unprintable(Load(p + i + 16)) | Unprintable(Load(p + i + 24))) {
      return false;
    }
  }
  for (; i + 8 <= n; i += 8) {
    if (Unprintable(Load(p + i))) return false;
  }
  for (; i < n; ++i) {
    if (!IsPrintable(static_cast<unsigned char>(p[i]))) return false;
  }
  return true;
}

bool AllBlank(const char* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    if (Load(p + i) != kOnes * ' ') return false;
  }
  for (; i < n; ++i) {
    if (p[i] != ' ') return false;
  }
  return true;
}

}  // namespace vqrvfy::inspect
