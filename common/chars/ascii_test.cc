// ASCII case, hex digits and control characters, over every byte.
#include "common/chars/ascii.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace vqrvfy {
namespace {

using namespace std::string_view_literals;

// Holds the ASCII helpers to expectations worked out separately in the tests. Single-byte
// functions are run over all 256 values, with an int counter because an unsigned char would wrap
// before 256 and never end the loop; HexDigit is run over its 16 digits, and string functions over
// chosen cases. Bytes from 0x80 up matter throughout: they must be left alone whether or not char
// is signed.
TEST(Ascii, CaseFoldsOnlyAsciiLetters) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const bool lower = b >= 'a' && b <= 'z', upper = b >= 'A' && b <= 'Z';
    SCOPED_TRACE(b);
    EXPECT_EQ(AsciiUpper(c), lower ? static_cast<char>(b - 32) : c);
    EXPECT_EQ(AsciiLower(c), upper ? static_cast<char>(b + 32) : c);
  }
  // Strings, copies and in place; Latin-1 and UTF-8 letters stay as they are.
  EXPECT_EQ(AsciiUpper("ftp://Host.\xe9\xc3\xa9-z9"sv), "FTP://HOST.\xe9\xc3\xa9-Z9");
  EXPECT_EQ(AsciiLower("FTP://Host.\xc9\xc3\x89-Z9"sv), "ftp://host.\xc9\xc3\x89-z9");
  // The array has no terminating zero, so the string is built from its pointer and size.
  std::array<char, 4> field = {'p', 'R', '0', 'v'};
  MakeAsciiUpper(field);
  EXPECT_EQ(std::string(field.data(), field.size()), "PR0V");
  // The span covers the whole array, its zero byte included, and that byte must come through
  // unchanged.
  char buffer[3] = {'A', 'b', '\0'};
  MakeAsciiLower(buffer);
  EXPECT_EQ(std::string(buffer, 3), std::string("ab\0", 3));
}

TEST(Ascii, StartsWithNoCase) {
  struct Case {
    std::string_view text, prefix;
    bool want;
  };
  const Case cases[] = {
      {"FTP://h/", "ftp://", true}, {"ftps://h/", "FTPS://", true}, {"ftp:/", "ftp://", false},
      {"ftpx://", "ftp://", false}, {"", "", true},                  {"\xc9", "\xe9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartsWithNoCase(c.text, c.prefix), c.want) << c.text << " " << c.prefix;
  }
}

TEST(Ascii, HexDigitsBothWays) {
  const std::string_view upper = "0123456789ABCDEF", lower = "0123456789abcdef";
  for (unsigned v = 0; v < 16; ++v) {
    EXPECT_EQ(HexDigit(v, HexCase::kUpper), upper[v]);
    EXPECT_EQ(HexDigit(v, HexCase::kLower), lower[v]);
    // Adding 112 sets only bits above the low four: 5 becomes 0x75, whose digit is still '5'.
    EXPECT_EQ(HexDigit(v + 16 * 7, HexCase::kUpper), upper[v]);  // only the low four bits
  }
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    // Decimal digits are found in both strings at the same index, so the order of the two lookups
    // below does not matter. The views leave out the terminator, so byte 0 is found in neither and
    // gives -1.
    const size_t in_upper = upper.find(c), in_lower = lower.find(c);
    const int want = in_upper != std::string_view::npos   ? int(in_upper)
                     : in_lower != std::string_view::npos ? int(in_lower)
                                                          : -1;
    EXPECT_EQ(HexValue(c), want) << b;
  }
  // The sv suffix keeps the leading zero byte; as a plain C string the text would end before it
  // began.
  EXPECT_EQ(HexBytes("\x00\x1b\x7f\x9f\xff"sv, HexCase::kUpper), "001B7F9FFF");
  EXPECT_EQ(HexBytes("\x00\x1b\x7f\x9f\xff"sv, HexCase::kLower), "001b7f9fff");
  EXPECT_EQ(HexBytes("", HexCase::kLower), "");
  EXPECT_EQ(HexByte(0xAB, HexCase::kUpper), "AB");
  EXPECT_EQ(HexByte(0x0c, HexCase::kLower), "0c");
}

TEST(Ascii, ControlCharacters) {
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(IsAsciiControl(static_cast<unsigned char>(b)), b < 0x20 || b == 0x7F) << b;
  }
  struct Case {
    std::string_view text;
    bool want;
  };
  // " ~" holds the first and last printable characters, 0x20 and 0x7E, just inside the limits.
  // 0x80 and above are not ASCII controls, even though a signed char makes them negative.
  const Case cases[] = {
      {"", false},         {"user", false},    {"a\0b"sv, true}, {"a\tb", true},
      {"a\x7f", true},     {"\x1f", true},     {" ~", false},    {"\x80\x9f\xff", false},
  };
  for (const Case& c : cases) {
    // PrintToString keeps control characters readable in the failure message.
    EXPECT_EQ(HasControlCharacter(c.text), c.want) << testing::PrintToString(std::string(c.text));
  }
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const bool want = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
    EXPECT_EQ(IsAsciiAlnum(c), want) << b;
  }
}

}  // namespace
}  // namespace vqrvfy
