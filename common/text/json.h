// JSON for the command: the objects it prints for scripts, and reading the
// one-level objects that the module's record display writes.
#ifndef VQRVFY_COMMON_TEXT_JSON_H_
#define VQRVFY_COMMON_TEXT_JSON_H_

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vqrvfy {

// Keys keep the order in which they are added.
using Json = nlohmann::ordered_json;

// Bytes from outside as a JSON string value: valid UTF-8 stays the same
// characters; each byte that is not part of valid UTF-8 becomes U+FFFD,
// the replacement character. Every string put into a Json goes through
// this first.
Json JsonText(std::string_view bytes);

// Each of the texts through JsonText, as an array.
Json JsonTexts(const std::vector<std::string>& texts);

// JsonText(text), or null for an empty text: "none" where a key is always
// there.
Json JsonTextOrNull(std::string_view text);

// The value as one line of JSON (no newline). Non-ASCII text is written as
// UTF-8; control characters (below 0x20, 0x7F and U+0080-U+009F) as \uXXXX
// escapes, so the line is also safe to show on a terminal.
std::string JsonLine(const Json& value);


}  // namespace vqrvfy

#endif  // VQRVFY_COMMON_TEXT_JSON_H_
