// One escaper for text on its way to a terminal, a log, a JSON string or a
// URL. Which characters it rewrites and how it spells them are parameters
// (an EscapeRule), so that every output keeps its own spelling and none is
// written by hand; spellings.h names the ones in use.
#ifndef VQRVFY_COMMON_CHARS_ESCAPE_H_
#define VQRVFY_COMMON_CHARS_ESCAPE_H_

#include <string>
#include <string_view>

namespace vqrvfy {

// Classes of character, as bits. Text is read as Latin-1 (each byte one
// character) or as UTF-8 (EscapeRule::utf8).
namespace escape {
constexpr unsigned kC0 = 1u << 0;           // 0x00-0x1F other than TAB, CR and LF
constexpr unsigned kTab = 1u << 1;          // 0x09
constexpr unsigned kLoneCr = 1u << 2;       // 0x0D not before LF: it overwrites its line
constexpr unsigned kCrBeforeLf = 1u << 3;   // 0x0D before LF: half of a line break
constexpr unsigned kLf = 1u << 4;           // 0x0A
constexpr unsigned kDel = 1u << 5;          // 0x7F
constexpr unsigned kC1 = 1u << 6;           // 0x80-0x9F; in UTF-8, U+0080-U+009F
constexpr unsigned kAboveC1 = 1u << 7;      // 0xA0-0xFF; in UTF-8, U+00A0 and up
constexpr unsigned kInvalid = 1u << 8;      // in UTF-8, a byte of no valid sequence
constexpr unsigned kQuote = 1u << 9;        // '"'
constexpr unsigned kBackslash = 1u << 10;   // '\'
constexpr unsigned kPunctuation = 1u << 11; // other printable ASCII but letters and digits, space included

constexpr unsigned kCr = kLoneCr | kCrBeforeLf;
constexpr unsigned kBelowSpace = kC0 | kTab | kCr | kLf;  // every byte below 0x20
constexpr unsigned kNotAscii = kC1 | kAboveC1 | kInvalid;
}  // namespace escape

// How a rewritten character is spelled.
enum class EscapeForm {
  kHexUpper,      // \x1B, one for each byte
  kHexLower,      // \x1b
  kUnicodeUpper,  // \u001B, one for each character: past U+FFFF a surrogate
                  // pair, a byte of no valid UTF-8 sequence \uFFFD
  kUnicodeLower,  // \u001b
  kPercent,       // %1B, one for each byte, as URLs spell them
  kReplace,       // EscapeRule::replacement, once for each character
};

struct EscapeRule {
  // The classes (escape::k...) rewritten in `form`.
  unsigned escape = 0;
  EscapeForm form = EscapeForm::kHexUpper;
  // The classes rewritten by name instead, whatever the form: TAB as \t, CR
  // as \r, LF as \n, quote as \", backslash as \\ (a class without a name
  // takes the form).
  unsigned named = 0;
  // Read as UTF-8: a valid sequence is one character, a byte of none is
  // kInvalid. Otherwise each byte is a character, 0x80-0xFF Latin-1.
  bool utf8 = false;
  std::string_view replacement = "?";
  // Bytes left as they are whatever their class.
  std::string_view spared = {};
};

// text with every character of the rule's classes rewritten; the rest as
// it is.
std::string Escaped(std::string_view text, const EscapeRule& rule);

// The same, added to *out.
void AppendEscaped(std::string* out, std::string_view text, const EscapeRule& rule);

}  // namespace vqrvfy

#endif  // VQRVFY_COMMON_CHARS_ESCAPE_H_
