// UTF-8 sequences, read strictly: what counts as valid is decided here
// alone, for the escaper and for every reader of text from outside.
#ifndef VQRVFY_COMMON_CHARS_UTF8_H_
#define VQRVFY_COMMON_CHARS_UTF8_H_

#include <cstddef>
#include <string_view>

namespace vqrvfy {

// The length of the valid UTF-8 sequence that starts at text[at] (1 for
// ASCII), or 0 when the byte there starts none: a stray continuation byte,
// a cut sequence, an overlong form, a surrogate or a code point past
// U+10FFFF.
size_t Utf8Length(std::string_view text, size_t at);

// The code point of the valid sequence at text[at], or U+FFFD (the
// replacement character) where Utf8Length finds none.
char32_t Utf8CodePoint(std::string_view text, size_t at);

// True when every byte of text belongs to a valid UTF-8 sequence.
bool IsValidUtf8(std::string_view text);

}  // namespace vqrvfy

#endif  // VQRVFY_COMMON_CHARS_UTF8_H_
