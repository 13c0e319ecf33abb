/*
 * Scales a share in whole numbers and draws it: BarWithText picks the width, and Bar fills that
 * many columns from the count PartsOf gives.
 */
#include "common/terminal/bar.h"

#include <limits>

namespace vqrvfy {

uint64_t PartsOf(Share share, uint64_t parts) {
  if (!share.known() || parts == 0) return 0;
  uint64_t done = share.done < share.total ? share.done : share.total;
  uint64_t total = share.total;
  // Both halved together until done * parts fits: the ratio stays.
  while (done > std::numeric_limits<uint64_t>::max() / parts) {
    // done is at least 2 here and total no less, so halving never makes the divisor 0.
    done >>= 1;
    total >>= 1;
  }
  return done * parts / total;
}

std::string Bar(Share share, size_t width, bool utf8) {
  std::string out;
  if (!utf8) {
    size_t filled = size_t(PartsOf(share, width));
    return std::string(filled, '#') + std::string(width - filled, '-');
  }
  uint64_t eighths = PartsOf(share, uint64_t(width) * 8);
  size_t full = size_t(eighths / 8);
  for (size_t i = 0; i < full; ++i) out += "\u2588";
  size_t cols = full;
  if (eighths % 8 != 0) {
    // U+258F (one eighth) down to U+2589 (seven eighths).
    out += "\xE2\x96";
    out += char(0x90 - eighths % 8);
    ++cols;
  }
  // Pads by columns, since each block takes three bytes: 9/32 in 4 columns is 9 eighths, two
  // blocks and two blanks.
  out.append(width - cols, ' ');
  return out;
}

std::string BarWithText(Share share, std::string_view text, size_t room, bool utf8) {
  size_t width = room > text.size() + 2 ? room - text.size() - 2 : 1;
  return "[" + Bar(share, width, utf8) + "]" + std::string(text);
}

}  // namespace vqrvfy
