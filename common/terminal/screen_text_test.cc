// Text on its way to a terminal line: escaped, converted, cut, wrapped; and
// which locales take UTF-8.
#include "common/terminal/screen_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vqrvfy {
namespace {

TEST(ScreenTextTest, ModuleTextOnTheTerminal) {
  struct Case {
    std::string text;
    bool utf8;
    size_t width;
    std::string want;
  };
  const Case cases[] = {
      {"File Verification", true, 80, "File Verification"},
      {"File Verification", true, 4, "File"},
      {"a\x1b[2Jb", true, 80, "a\\x1B[2Jb"},
      {"a\x1b[2Jb", true, 4, "a"},  // an escape is never cut in two
      {"tab\there\r\n", false, 80, "tab\\x09here\\x0D\\x0A"},
      {"\x7f\x85", true, 80, "\\x7F\\x85"},  // DEL and a C1 control
      {"caf\xe9", true, 80, "caf\xc3\xa9"},  // Latin-1 in UTF-8
      {"caf\xe9", false, 80, "caf\xe9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ForTerminal(c.text, c.utf8, c.width), c.want) << testing::PrintToString(c.text);
  }
  EXPECT_EQ(ForTerminal("ab", true, 4, true), "ab  ");
  EXPECT_EQ(ForTerminal("caf\xe9", true, 6, true), "caf\xc3\xa9  ");  // padded by columns
}

TEST(ScreenTextTest, Wrapping) {
  struct Case {
    std::string line;
    size_t width;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 80, {"one two three"}},
      {"abcdefgh", 3, {"abc", "def", "gh"}},  // no blank: cut
      {"a  b", 2, {"a", "b"}},
      {" abc", 2, {" a", "bc"}},  // a blank at the start is no place to break
      {"ab", 0, {"a", "b"}},      // at least one byte a piece
      {"", 5, {""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Wrap(c.line, c.width), c.want) << c.line << " in " << c.width;
  }
}

TEST(ScreenTextTest, Utf8Locales) {
  struct Case {
    std::string lc_all, lc_ctype, lang;
    bool want;
  };
  const Case cases[] = {
      {"", "", "C.UTF-8", true},      {"", "", "en_US.utf8", true},
      {"", "", "C", false},           {"", "", "", false},
      {"C", "", "C.UTF-8", false},    // LC_ALL wins
      {"", "de_DE.UTF-8", "C", true}, {"", "POSIX", "C.UTF-8", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsUtf8Locale(c.lc_all, c.lc_ctype, c.lang), c.want)
        << c.lc_all << "|" << c.lc_ctype << "|" << c.lang;
  }
}

}  // namespace
}  // namespace vqrvfy
