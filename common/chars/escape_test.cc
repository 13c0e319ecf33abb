// The escaper: every spelling in use against one character of each class,
// each expected output written out, then the rules of the mechanism itself.
#include "common/chars/escape.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "common/chars/spellings.h"

namespace vqrvfy {
namespace {

using namespace std::string_view_literals;

// One input of each class, each escaped alone.
constexpr std::array kInputs = {
    "\0"sv,                  // NUL
    "\t"sv,                  // TAB
    "\r"sv,                  // a lone CR
    "\r\n"sv,                // a line break
    "\n"sv,                  // LF
    "\x1b"sv,                // ESC
    "\x7f"sv,                // DEL
    "\x80"sv,                // first of C1 (in UTF-8 a stray continuation byte)
    "\x9f"sv,                // last of C1
    "\xa0"sv,                // first past C1 (Latin-1's no-break space)
    "\xff"sv,                // last byte (never in UTF-8)
    "\""sv,                  // quote
    "\\"sv,                  // backslash
    "\xc2\x85"sv,            // U+0085 in UTF-8: C1 as a character
    "\xc3\xa9"sv,            // U+00E9 in UTF-8
    "\xc3"sv,                // a cut sequence
    "\xf0\x9f\x98\x80"sv,    // U+1F600 in UTF-8, past U+FFFF
    " "sv,                   // blank
    "~"sv,                   // unreserved punctuation in a URL
    "'"sv,                   // punctuation a URL path may hold
    "aZ9"sv,                 // letters and digits
};
constexpr size_t kCount = kInputs.size();
constexpr std::string_view R = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

struct Row {
  const char* spelling;
  const EscapeRule& rule;
  std::array<std::string_view, kCount> want;  // in the order of kInputs
};

// clang-format off
const Row kRows[] = {
    {"log", kLogSpelling,
     {"\\x00", "\\x09", "\r", "\r\n", "\n", "\\x1B", "\\x7F", "\x80", "\x9f", "\xa0", "\xff",
      "\"", "\\", "\xc2\x85", "\xc3\xa9", "\xc3", "\xf0\x9f\x98\x80", " ", "~", "'", "aZ9"}},
    {"terminal", kTerminalSpelling,
     {"\\x00", "\\x09", "\r", "\r\n", "\n", "\\x1B", "\\x7F", "\\x80", "\\x9F", "\xa0", "\xff",
      "\"", "\\", "\xc2\\x85", "\xc3\xa9", "\xc3", "\xf0\\x9F\\x98\\x80", " ", "~", "'", "aZ9"}},
    {"terminal byte", kTerminalByteSpelling,
     {"\\x00", "\\x09", "\\x0D", "\\x0D\\x0A", "\\x0A", "\\x1B", "\\x7F", "\\x80", "\\x9F", "\xa0",
      "\xff", "\"", "\\", "\xc2\\x85", "\xc3\xa9", "\xc3", "\xf0\\x9F\\x98\\x80", " ", "~", "'",
      "aZ9"}},
    {"outside", kOutsideSpelling,
     {"\\x00", "\\x09", "\\x0d", "\r\n", "\n", "\\x1b", "\\x7f", "\\x80", "\\x9f", "\\xa0", "\\xff",
      "\"", "\\", "\\xc2\\x85", "\xc3\xa9", "\\xc3", "\xf0\x9f\x98\x80", " ", "~", "'", "aZ9"}},
    {"operator", kOperatorSpelling,
     {"\\x00", "\\x09", "\\x0D", "\\x0D\\x0A", "\\x0A", "\\x1B", "\\x7F", "\\x80", "\\x9F", "\\xA0",
      "\\xFF", "\"", "\\", "\\xC2\\x85", "\xc3\xa9", "\\xC3", "\xf0\x9f\x98\x80", " ", "~", "'",
      "aZ9"}},
    {"operator ascii", kOperatorAsciiSpelling,
     {"\\x00", "\\x09", "\\x0D", "\\x0D\\x0A", "\\x0A", "\\x1B", "\\x7F", "\\x80", "\\x9F", "\\xA0",
      "\\xFF", "\"", "\\", "\\xC2\\x85", "\\xC3\\xA9", "\\xC3", "\\xF0\\x9F\\x98\\x80", " ", "~",
      "'", "aZ9"}},
    {"record json", kRecordJsonSpelling,
     {"\\u0000", "\\u0009", "\\r", "\\r\\n", "\\n", "\\u001B", "\\u007F", "\\u0080", "\\u009F",
      "\\u00A0", "\\u00FF", "\\\"", "\\\\", "\\u00C2\\u0085", "\\u00C3\\u00A9", "\\u00C3",
      "\\u00F0\\u009F\\u0098\\u0080", " ", "~", "'", "aZ9"}},
    {"json control", kJsonControlSpelling,
     {"\0"sv, "\t", "\r", "\r\n", "\n", "\x1b", "\\u007f", "\x80", "\x9f", "\xa0", "\xff", "\"",
      "\\", "\\u0085", "\xc3\xa9", "\xc3", "\xf0\x9f\x98\x80", " ", "~", "'", "aZ9"}},
    {"json text", kJsonTextSpelling,
     {"\0"sv, "\t", "\r", "\r\n", "\n", "\x1b", "\x7f", R, R, R, R, "\"", "\\", "\xc2\x85",
      "\xc3\xa9", R, "\xf0\x9f\x98\x80", " ", "~", "'", "aZ9"}},
    {"inspect", kInspectSpelling,
     {"\\x00", "\\t", "\\r", "\\r\\n", "\\n", "\\x1B", "\\x7F", "\\x80", "\\x9F", "\\xA0", "\\xFF",
      "\\\"", "\\\\", "\\xC2\\x85", "\\xC3\\xA9", "\\xC3", "\\xF0\\x9F\\x98\\x80", " ", "~", "'",
      "aZ9"}},
    {"inspect byte", kInspectByteSpelling,
     {"\\x00", "\\x09", "\\x0D", "\\x0D\\x0A", "\\x0A", "\\x1B", "\\x7F", "\\x80", "\\x9F", "\\xA0",
      "\\xFF", "\"", "\\", "\\xC2\\x85", "\\xC3\\xA9", "\\xC3", "\\xF0\\x9F\\x98\\x80", " ", "~",
      "'", "aZ9"}},
    {"environment name", kEnvironmentNameSpelling,
     {"?", "?", "?", "??", "?", "?", "?", "\x80", "\x9f", "\xa0", "\xff", "\"", "\\", "\xc2\x85",
      "\xc3\xa9", "\xc3", "\xf0\x9f\x98\x80", " ", "~", "'", "aZ9"}},
    {"server reply", kServerReplySpelling,
     {" ", " ", " ", "  ", " ", " ", "\x7f", "\x80", "\x9f", "\xa0", "\xff", "\"", "\\", "\xc2\x85",
      "\xc3\xa9", "\xc3", "\xf0\x9f\x98\x80", " ", "~", "'", "aZ9"}},
    {"url name", kUrlNameSpelling,
     {"%00", "%09", "%0D", "%0D%0A", "%0A", "%1B", "%7F", "%80", "%9F", "%A0", "%FF", "%22", "%5C",
      "%C2%85", "%C3%A9", "%C3", "%F0%9F%98%80", "%20", "~", "%27", "aZ9"}},
    {"file url", kFileUrlSpelling,
     {"%00", "%09", "%0D", "%0D%0A", "%0A", "%1B", "%7F", "%80", "%9F", "%A0", "%FF", "%22", "%5C",
      "%C2%85", "%C3%A9", "%C3", "%F0%9F%98%80", "%20", "~", "'", "aZ9"}},
};
// clang-format on

TEST(EscapeSpelling, EachSpellingOfEachClassOfCharacter) {
  for (const Row& row : kRows) {
    for (size_t i = 0; i < kCount; ++i) {
      SCOPED_TRACE(std::string(row.spelling) + ", input " + std::to_string(i) + ": " +
                   testing::PrintToString(std::string(kInputs[i])));
      EXPECT_EQ(Escaped(kInputs[i], row.rule), row.want[i]);
    }
  }
}

TEST(EscapeSpelling, EachSpellingOfAWholeText) {
  // Each input in a row, so that every class meets its neighbours; read as
  // UTF-8, the joined bytes still make the same sequences.
  std::string text;
  for (std::string_view input : kInputs) text += input;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.spelling);
    std::string want;
    for (std::string_view piece : row.want) want += piece;
    EXPECT_EQ(Escaped(text, row.rule), want);
  }
}

TEST(EscapeRules, ACrIsALineBreakOnlyRightBeforeLf) {
  const EscapeRule rule{.escape = escape::kLoneCr};
  struct Case {
    std::string_view text, want;
  };
  const Case cases[] = {
      {"a\r\nb", "a\r\nb"},  {"a\rb", "a\\x0Db"},        {"a\r", "a\\x0D"},
      {"\r\r\n", "\\x0D\r\n"}, {"\n\r", "\n\\x0D"},       {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Escaped(c.text, rule), c.want) << testing::PrintToString(std::string(c.text));
  }
}

TEST(EscapeRules, TheEdgesOfC1) {
  struct Case {
    bool utf8;
    std::string_view text, want;
  };
  const Case cases[] = {
      {false, "\x7f\x80\x9f\xa0", "\x7f\\x80\\x9F\xa0"},
      {true, "\xc2\x80", "\\xC2\\x80"},
      {true, "\xc2\x9f", "\\xC2\\x9F"},
      {true, "\xc2\xa0", "\xc2\xa0"},
      {true, "\xc2\x7f", "\xc2\x7f"},  // not a sequence, so no character
  };
  for (const Case& c : cases) {
    const EscapeRule rule{.escape = escape::kC1, .utf8 = c.utf8};
    EXPECT_EQ(Escaped(c.text, rule), c.want) << testing::PrintToString(std::string(c.text));
  }
}

TEST(EscapeRules, UnicodeFormsSpellCharactersNotBytes) {
  const unsigned all = escape::kBelowSpace | escape::kDel | escape::kNotAscii;
  struct Case {
    EscapeRule rule;
    std::string_view text, want;
  };
  const Case cases[] = {
      // Past U+FFFF: a surrogate pair, as JSON has it.
      {{.escape = all, .form = EscapeForm::kUnicodeLower, .utf8 = true},
       "\xf0\x9f\x98\x80", "\\ud83d\\ude00"},
      {{.escape = all, .form = EscapeForm::kUnicodeUpper, .utf8 = true},
       "\xf0\x9f\x98\x80", "\\uD83D\\uDE00"},
      {{.escape = all, .form = EscapeForm::kUnicodeUpper, .utf8 = true},
       "\xf4\x8f\xbf\xbf", "\\uDBFF\\uDFFF"},
      {{.escape = all, .form = EscapeForm::kUnicodeUpper, .utf8 = true}, "\xef\xbf\xbf",
       "\\uFFFF"},
      // A byte of no valid sequence is no character: the replacement
      // character stands for it, once a byte.
      {{.escape = all, .form = EscapeForm::kUnicodeLower, .utf8 = true}, "\xc3\xff",
       "\\ufffd\\ufffd"},
      // Latin-1: a byte is its own code point.
      {{.escape = all, .form = EscapeForm::kUnicodeLower}, "\xe9", "\\u00e9"},
      // A replacement stands for a character, however many bytes it has.
      {{.escape = all, .form = EscapeForm::kReplace, .utf8 = true, .replacement = "<?>"},
       "a\xc2\x85\xc3\xa9\xc3z", "a<?><?><?>z"},
      {{.escape = all, .form = EscapeForm::kReplace, .replacement = ""}, "a\xc2\x85z", "az"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Escaped(c.text, c.rule), c.want) << testing::PrintToString(std::string(c.text));
  }
}

TEST(EscapeRules, NamesAndSparedBytes) {
  struct Case {
    EscapeRule rule;
    std::string_view text, want;
  };
  const Case cases[] = {
      // A name wins over the form; a class without a name takes the form.
      {{.escape = escape::kTab, .named = escape::kTab}, "\t", "\\t"},
      {{.named = escape::kC0 | escape::kLf}, "\x01\n", "\\x01\\n"},
      {{.named = escape::kQuote | escape::kBackslash, .spared = "\\"}, "\"\\", "\\\"\\"},
      // Spared bytes pass whatever their class.
      {{.escape = escape::kPunctuation | escape::kC0, .form = EscapeForm::kPercent,
        .spared = "/\0"sv},
       "a/b c\0\x01"sv, "a/b%20c\0%01"sv},
      // Letters and digits are never rewritten.
      {{.escape = ~0u, .form = EscapeForm::kPercent}, "Az09", "Az09"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Escaped(c.text, c.rule), c.want) << testing::PrintToString(std::string(c.text));
  }
  std::string out = "kept:";
  AppendEscaped(&out, "\x1b", kLogSpelling);
  EXPECT_EQ(out, "kept:\\x1B");
}

}  // namespace
}  // namespace vqrvfy
