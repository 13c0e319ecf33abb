// Text that came from outside (paths, file names, settings values, server
// texts, messages) on its way to a terminal, a JSON object or an FTP login.
#ifndef VQRVFY_COMMON_TEXT_TEXT_H_
#define VQRVFY_COMMON_TEXT_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace vqrvfy {

// The length of the valid UTF-8 sequence that starts at text[at] (1 for
// ASCII), or 0 when the byte there starts none: a stray continuation byte,
// a cut sequence, an overlong form, a surrogate or a code point past
// U+10FFFF.
size_t Utf8Length(std::string_view text, size_t at);

// True when every byte of text belongs to a valid UTF-8 sequence.
bool IsValidUtf8(std::string_view text);

// Text as it may be shown on a terminal: every control character but the
// line break (bytes below 0x20 other than LF and a CR right before LF,
// 0x7F, and U+0080-U+009F) and every byte that is not part of valid UTF-8
// is written as \xHH, one escape per byte; everything else as it is.
std::string Visible(std::string_view text);

// True when text holds a control character: a byte below 0x20 or 0x7F,
// which would end an FTP command early or split a line.
bool HasControlCharacter(std::string_view text);

}  // namespace vqrvfy

#endif  // VQRVFY_COMMON_TEXT_TEXT_H_
