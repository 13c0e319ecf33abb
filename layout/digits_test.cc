/*
 * Checks the digit helpers against small tables, above all at their edges: empty text, other
 * characters, the cap and numbers wider than the field.
 */
#include "layout/digits.h"

#include <gtest/gtest.h>

#include <string>

namespace vqrvfy {
namespace {

TEST(Digits, ParseDigitsTakesOnlyDigits) {
  struct Case {
    std::string text;
    bool ok;
    uint64_t value;
  };
  // The text with a NUL is given its length, 8, since the literal alone would end at the NUL. It
  // is written in two pieces because \0 followed by 67 would be read as one octal escape.
  const Case kCases[] = {
      {"00000000", true, 0},          {"00001234", true, 1234},
      {"99999999", true, 99999999},   {"", true, 0},
      {"0000 123", false, 0},         {"1234567a", false, 0},
      {std::string("1234\0" "678", 8), false, 0},
      {"-1234567", false, 0},         {"+1234567", false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    uint64_t value = 77;
    EXPECT_EQ(ParseDigits(c.text, &value), c.ok);
    // A refused text leaves the value as it was.
    EXPECT_EQ(value, c.ok ? c.value : 77u);
  }
}

TEST(Digits, ReadDigitsStopsAtTheFirstOtherCharacterOrPastTheCap) {
  struct Case {
    std::string text;
    uint64_t cap;
    size_t read;
    uint64_t value;
  };
  // The digit that passes the cap is still read, so a caller sees 600001 and can tell it is too
  // large; 7000000 stops after six digits, at 700000.
  const Case kCases[] = {
      {"2500", 600000, 4, 2500},
      {"600000", 600000, 6, 600000},
      {"600001", 600000, 6, 600001},
      // Past the cap nothing more is read, digits or not.
      {"7000000", 600000, 6, 700000},
      {"700000x", 600000, 6, 700000},
      {"12x4", 600000, 2, 12},
      {"x", 600000, 0, 0},
      {"", 600000, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    uint64_t value = 77;
    EXPECT_EQ(ReadDigits(c.text, c.cap, &value), c.read);
    EXPECT_EQ(value, c.value);
  }
}

TEST(Digits, FormatDigitsKeepsTheLastDigits) {
  struct Case {
    uint64_t value;
    size_t width;
    std::string text;
  };
  const Case kCases[] = {
      {0, 8, "00000000"}, {1234, 8, "00001234"}, {99999999, 8, "99999999"},
      {123456789, 8, "23456789"}, {2026, 4, "2026"}, {7, 2, "07"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // A position left unwritten would show as a question mark.
    std::string out(c.width, '?');
    FormatDigits(c.value, out.data(), c.width);
    EXPECT_EQ(out, c.text);
  }
}

TEST(Digits, MaxOfDigits) {
  // Width 0 never enters the loop and gives 0.
  EXPECT_EQ(MaxOfDigits(0), 0u);
  EXPECT_EQ(MaxOfDigits(6), 999999u);
  EXPECT_EQ(MaxOfDigits(8), 99999999u);
}

}  // namespace
}  // namespace vqrvfy
