// The spellings of escaped text in use, each named once, so that outputs
// that must spell alike cannot drift apart. Each keeps the bytes its
// output has always had: scripts and tests read them.
#ifndef VQRVFY_COMMON_CHARS_SPELLINGS_H_
#define VQRVFY_COMMON_CHARS_SPELLINGS_H_

#include "common/chars/escape.h"

namespace vqrvfy {

// The module's log display and its notes on standard error (VisibleText):
// C0 but CR and LF, and DEL, as \x1B; bytes from 0x80 as they are.
inline constexpr EscapeRule kLogSpelling{
    .escape = escape::kC0 | escape::kTab | escape::kDel};

// Text wrapped into a terminal's dialog box (VisibleText with C1): the
// log's spelling, C1 too, since a Latin-1 terminal obeys it.
inline constexpr EscapeRule kTerminalSpelling{
    .escape = escape::kC0 | escape::kTab | escape::kDel | escape::kC1};

// A byte on a terminal's line (ForTerminal): every control byte, line
// breaks too, as \x1B.
inline constexpr EscapeRule kTerminalByteSpelling{
    .escape = escape::kBelowSpace | escape::kDel | escape::kC1};

// Text from outside in the command's messages (Visible): read as UTF-8,
// controls but a line break (LF, CR LF) and each byte of no valid sequence
// as \x1b, in lower case.
inline constexpr EscapeRule kOutsideSpelling{
    .escape = escape::kC0 | escape::kTab | escape::kLoneCr | escape::kDel | escape::kC1 |
              escape::kInvalid,
    .form = EscapeForm::kHexLower,
    .utf8 = true};

// Text the operator gave, on one line of a UTF-8 terminal (OperatorText):
// every control, line breaks too, and each byte of no valid sequence as
// \x1B.
inline constexpr EscapeRule kOperatorSpelling{
    .escape = escape::kBelowSpace | escape::kDel | escape::kC1 | escape::kInvalid,
    .utf8 = true};

// The same for a terminal that is not UTF-8: every byte past ASCII too.
inline constexpr EscapeRule kOperatorAsciiSpelling{
    .escape = escape::kBelowSpace | escape::kDel | escape::kNotAscii, .utf8 = true};

// A JSON string of the dialog record (record: display), from Latin-1
// bytes: quote, backslash, CR and LF by name, every other byte outside
// printable ASCII as \u001B.
inline constexpr EscapeRule kRecordJsonSpelling{
    .escape = escape::kC0 | escape::kTab | escape::kDel | escape::kC1 | escape::kAboveC1,
    .form = EscapeForm::kUnicodeUpper,
    .named = escape::kQuote | escape::kBackslash | escape::kCr | escape::kLf};

// The command's JSON lines (JsonLine), once the JSON library has escaped
// what is below 0x20: DEL and C1 as \u007f, so that the line is safe on a
// terminal too.
inline constexpr EscapeRule kJsonControlSpelling{
    .escape = escape::kDel | escape::kC1, .form = EscapeForm::kUnicodeLower, .utf8 = true};

// Bytes from outside as a JSON string's text (JsonText): each byte of no
// valid UTF-8 sequence as U+FFFD, the replacement character.
inline constexpr EscapeRule kJsonTextSpelling{.escape = escape::kInvalid,
                                              .form = EscapeForm::kReplace,
                                              .utf8 = true,
                                              .replacement = "\xEF\xBF\xBD"};

// A file's bytes in inspect's reports (Escaped): TAB, CR, LF, quote and
// backslash by name, every other byte outside printable ASCII as \x1B.
inline constexpr EscapeRule kInspectSpelling{
    .escape = escape::kC0 | escape::kDel | escape::kC1 | escape::kAboveC1,
    .named = escape::kTab | escape::kCr | escape::kLf | escape::kQuote | escape::kBackslash};

// One byte that is not printable ASCII, named alone (ByteName): \x09.
inline constexpr EscapeRule kInspectByteSpelling{
    .escape = escape::kBelowSpace | escape::kDel | escape::kC1 | escape::kAboveC1};

// A name from the environment in an FTP failure's text: each ASCII control
// as '?'.
inline constexpr EscapeRule kEnvironmentNameSpelling{
    .escape = escape::kBelowSpace | escape::kDel, .form = EscapeForm::kReplace};

// An FTP server's last reply in a failure's text: each byte below 0x20 as
// a blank (a NUL would cut the text short).
inline constexpr EscapeRule kServerReplySpelling{
    .escape = escape::kBelowSpace, .form = EscapeForm::kReplace, .replacement = " "};

// A file name in an FTP URL's path: every byte but the unreserved ones
// (letters, digits, - . _ ~) as %1B, so that the server gets the name
// exactly as given, quotes included.
inline constexpr EscapeRule kUrlNameSpelling{
    .escape = escape::kBelowSpace | escape::kDel | escape::kNotAscii | escape::kQuote |
              escape::kBackslash | escape::kPunctuation,
    .form = EscapeForm::kPercent,
    .spared = "-._~"};

// A folder as a file:// URL's path: the same, sparing also what a URL path
// may hold as it is.
inline constexpr EscapeRule kFileUrlSpelling{
    .escape = kUrlNameSpelling.escape, .form = EscapeForm::kPercent,
    .spared = "-._~!$&'()*+,;=:@/"};

}  // namespace vqrvfy

#endif  // VQRVFY_COMMON_CHARS_SPELLINGS_H_
