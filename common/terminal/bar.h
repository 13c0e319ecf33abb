// The progress bar on a terminal line, as the library's tty display and the
// command's terminal display draw it.
#ifndef VQRVFY_COMMON_TERMINAL_BAR_H_
#define VQRVFY_COMMON_TERMINAL_BAR_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vqrvfy {

// How much of a whole is done; done past the total counts as all of it. A
// total of 0: the whole is not known, and neither is the share.
struct Share {
  uint64_t done = 0;
  uint64_t total = 0;
  bool known() const { return total > 0; }
};

// floor(done / total * parts); 0 when the share is not known.
uint64_t PartsOf(Share share, uint64_t parts);

// `width` columns: the share in full blocks and a partial eighth (U+2588 to
// U+258F) then blanks with utf8, else '#' then '-'.
std::string Bar(Share share, size_t width, bool utf8);

// "[#####-----]" then text (the figures, ASCII), in `room` columns: the bar
// takes what text leaves, one column at the least.
std::string BarWithText(Share share, std::string_view text, size_t room, bool utf8);

}  // namespace vqrvfy

#endif  // VQRVFY_COMMON_TERMINAL_BAR_H_
