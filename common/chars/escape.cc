/*
 * Copies text character by character, writing each as it is, as a backslash and a letter, or in
 * the form the EscapeRule names. Escaped is AppendEscaped on an empty string. For each character
 * CharacterAt finds the class, byte length and code point, and the class is tested as a bit
 * against the rule's named and escape masks. A letter name wins over a form, and a spared byte is
 * copied despite both masks.
 */
#include "common/chars/escape.h"

#include "common/chars/ascii.h"
#include "common/chars/utf8.h"

namespace vqrvfy {
namespace {

// length is at least 1 even for an invalid byte, which is what keeps the loop in AppendEscaped
// moving.
struct Character {
  unsigned what;  // its class, 0 for letters and digits
  size_t length;  // in bytes
  char32_t code;  // its code point; U+FFFD for an invalid byte
};

// Looks one byte ahead to tell the CR of a CR LF from a lone one. Only this text is seen, so a CR
// at its very end counts as lone.
unsigned ClassOfAscii(std::string_view text, size_t at) {
  const char c = text[at];
  switch (c) {
    case '\t': return escape::kTab;
    case '\n': return escape::kLf;
    case '\r':
      return at + 1 < text.size() && text[at + 1] == '\n' ? escape::kCrBeforeLf
                                                           : escape::kLoneCr;
    case '"': return escape::kQuote;
    case '\\': return escape::kBackslash;
    case 0x7F: return escape::kDel;
    default: break;
  }
  if (static_cast<unsigned char>(c) < 0x20) return escape::kC0;
  return IsAsciiAlnum(c) ? 0 : escape::kPunctuation;
}

Character CharacterAt(std::string_view text, size_t at, bool utf8) {
  const auto c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) return {ClassOfAscii(text, at), 1, c};
  // Without UTF-8 each high byte is a character whose code is its own value: 0xE9 gives U+00E9, as
  // in Latin-1.
  if (!utf8) return {c < 0xA0 ? escape::kC1 : escape::kAboveC1, 1, c};
  const size_t n = Utf8Length(text, at);
  // Only one byte is taken, so reading resumes at the next and a valid character after a stray
  // byte is still recognized.
  if (n == 0) return {escape::kInvalid, 1, 0xFFFD};
  const char32_t code = Utf8CodePoint(text, at);
  return {code < 0xA0 ? escape::kC1 : escape::kAboveC1, n, code};
}

char NameOf(unsigned what) {
  switch (what) {
    case escape::kTab: return 't';
    case escape::kLoneCr:
    case escape::kCrBeforeLf: return 'r';
    case escape::kLf: return 'n';
    case escape::kQuote: return '"';
    case escape::kBackslash: return '\\';
    default: return 0;
  }
}

void AppendUnit(std::string* out, unsigned unit, HexCase hex_case) {
  *out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) *out += HexDigit(unit >> shift, hex_case);
}

void AppendForm(std::string* out, std::string_view bytes, char32_t code, const EscapeRule& rule) {
  const bool upper = rule.form == EscapeForm::kHexUpper ||
                     rule.form == EscapeForm::kUnicodeUpper || rule.form == EscapeForm::kPercent;
  const HexCase hex_case = upper ? HexCase::kUpper : HexCase::kLower;
  switch (rule.form) {
    case EscapeForm::kHexUpper:
    case EscapeForm::kHexLower:
    case EscapeForm::kPercent:
      for (unsigned char c : bytes) {
        *out += rule.form == EscapeForm::kPercent ? "%" : "\\x";
        *out += HexDigit(c >> 4, hex_case);
        *out += HexDigit(c, hex_case);
      }
      return;
    case EscapeForm::kUnicodeUpper:
    case EscapeForm::kUnicodeLower:
      if (code > 0xFFFF) {  // UTF-16's surrogate pair, as JSON spells it
        // For U+1F600 the offset is 0xF600: its upper bits, 0x3D, give D83D and its low ten,
        // 0x200, give DE00.
        AppendUnit(out, 0xD800 + ((code - 0x10000) >> 10), hex_case);
        AppendUnit(out, 0xDC00 + ((code - 0x10000) & 0x3FF), hex_case);
      } else {
        AppendUnit(out, code, hex_case);
      }
      return;
    // The replacement goes in once per character, however many bytes it had.
    case EscapeForm::kReplace:
      *out += rule.replacement;
      return;
  }
}

}  // namespace

// text must not point into *out: growing the string can move its storage while text is still being
// read.
void AppendEscaped(std::string* out, std::string_view text, const EscapeRule& rule) {
  out->reserve(out->size() + text.size());
  for (size_t at = 0; at < text.size();) {
    const Character ch = CharacterAt(text, at, rule.utf8);
    const std::string_view bytes = text.substr(at, ch.length);
    at += ch.length;
    // Only one-byte characters can be spared; otherwise the lead byte of a longer one could match
    // by chance.
    const bool spared = ch.length == 1 && rule.spared.find(bytes[0]) != std::string_view::npos;
    const char name = (rule.named & ch.what) != 0 ? NameOf(ch.what) : 0;
    // A class that is in named but has no letter, such as DEL, falls through to the rule's form,
    // which is why the next test joins both masks.
    if (name != 0 && !spared) {
      *out += '\\';
      *out += name;
    } else if (((rule.escape | rule.named) & ch.what) != 0 && !spared) {
      AppendForm(out, bytes, ch.code, rule);
    } else {
      out->append(bytes);
    }
  }
}

std::string Escaped(std::string_view text, const EscapeRule& rule) {
  std::string out;
  AppendEscaped(&out, text, rule);
  return out;
}

}  // namespace vqrvfy
