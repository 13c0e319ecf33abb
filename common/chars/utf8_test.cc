// Strict UTF-8: which sequences are valid, and their code points.
#include "common/chars/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vqrvfy {
namespace {

using namespace std::string_view_literals;

TEST(Utf8, LengthAndCodePointOfTheSequenceAtTheStart) {
  struct Case {
    std::string_view text;
    size_t length;
    char32_t code;  // U+FFFD where length is 0
  };
  const Case cases[] = {
      {"\0"sv, 1, 0},
      {"a", 1, 'a'},
      {"\x7f", 1, 0x7F},
      {"\xc2\x80", 2, 0x80},
      {"\xc2\x9f", 2, 0x9F},
      {"\xc3\xa9", 2, 0xE9},
      {"\xdf\xbf", 2, 0x7FF},
      {"\xe0\xa0\x80", 3, 0x800},
      {"\xed\x9f\xbf", 3, 0xD7FF},
      {"\xef\xbf\xbd", 3, 0xFFFD},
      {"\xf0\x90\x80\x80", 4, 0x10000},
      {"\xf4\x8f\xbf\xbf", 4, 0x10FFFF},
      // None.
      {"\x80", 0, 0xFFFD},              // a stray continuation byte
      {"\xc0\x80", 0, 0xFFFD},          // overlong
      {"\xc1\xbf", 0, 0xFFFD},          // overlong
      {"\xe0\x9f\xbf", 0, 0xFFFD},      // overlong
      {"\xf0\x8f\xbf\xbf", 0, 0xFFFD},  // overlong
      {"\xed\xa0\x80", 0, 0xFFFD},      // a surrogate
      {"\xf4\x90\x80\x80", 0, 0xFFFD},  // past U+10FFFF
      {"\xf5\x80\x80\x80", 0, 0xFFFD},
      {"\xff", 0, 0xFFFD},
      {"\xc3", 0, 0xFFFD},              // cut
      {"\xe2\x82", 0, 0xFFFD},          // cut
      {"\xc3\x41", 0, 0xFFFD},          // not a continuation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(Utf8Length(c.text, 0), c.length);
    EXPECT_EQ(Utf8CodePoint(c.text, 0), c.code);
    EXPECT_EQ(IsValidUtf8(c.text), c.length == c.text.size());
  }
  // At an offset, and the whole of a text.
  EXPECT_EQ(Utf8Length("a\xc3\xa9", 1), 2u);
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("a\xc3\xa9\xf0\x9f\x98\x80z"));
  EXPECT_FALSE(IsValidUtf8("a\xc3\xa9\xf0\x9f\x98z"));
}

}  // namespace
}  // namespace vqrvfy
