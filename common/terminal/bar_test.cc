// The progress bar: its fill, in blocks or in '#', and its line.
#include "common/terminal/bar.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace vqrvfy {
namespace {

TEST(BarTest, Bars) {
  struct Case {
    Share share;
    size_t width;
    bool utf8;
    std::string want;
  };
  const Case cases[] = {
      {{0, 100}, 8, false, "--------"},
      {{50, 100}, 8, false, "####----"},
      {{99, 100}, 8, false, "#######-"},
      {{100, 100}, 8, false, "########"},
      {{0, 0}, 4, false, "----"},
      {{0, 100}, 4, true, "    "},
      {{50, 100}, 4, true, "\u2588\u2588  "},
      {{100, 100}, 4, true, "\u2588\u2588\u2588\u2588"},
      {{1, 32}, 4, true, "\u258f   "},    // one eighth of a cell
      {{4, 32}, 4, true, "\u258c   "},    // half a cell
      {{7, 32}, 4, true, "\u2589   "},    // seven eighths
      {{9, 32}, 4, true, "\u2588\u258f  "},
      {{31, 32}, 4, true, "\u2588\u2588\u2588\u2589"},
      {{1, 33}, 4, true, "    "},          // less than an eighth
      {{0, 0}, 3, true, "   "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bar(c.share, c.width, c.utf8), c.want)
        << c.share.done << "/" << c.share.total << " in " << c.width;
  }
}

TEST(BarTest, PartsNeverPastTheWhole) {
  EXPECT_EQ(PartsOf({150, 100}, 10), 10u);
  EXPECT_EQ(PartsOf({5, 0}, 10), 0u);
  EXPECT_EQ(PartsOf({5, 10}, 0), 0u);
  // A whole far past what fits: the ratio holds.
  EXPECT_EQ(PartsOf({UINT64_MAX / 4, UINT64_MAX}, 1000), 249u);
}

TEST(BarTest, BarLines) {
  struct Case {
    Share share;
    std::string text;
    size_t room;
    bool utf8;
    std::string want;
  };
  const Case cases[] = {
      {{45, 100}, " 45%", 20, false, "[######--------] 45%"},
      {{100, 100}, " 100%  950 rec/s", 30, false, "[############] 100%  950 rec/s"},
      {{1, 2}, "", 6, true, "[\u2588\u2588  ]"},
      // The bar keeps a column when the text leaves none.
      {{50, 100}, " 50%", 5, false, "[-] 50%"},
      {{50, 100}, " 50%", 6, false, "[-] 50%"},
      {{100, 100}, " 100%", 7, false, "[#] 100%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BarWithText(c.share, c.text, c.room, c.utf8), c.want) << c.text << " in " << c.room;
  }
}

}  // namespace
}  // namespace vqrvfy
