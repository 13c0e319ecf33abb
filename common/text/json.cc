#include "common/text/json.h"

#include <cstdio>

#include "common/chars/utf8.h"

namespace vqrvfy {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

void AppendUnicodeEscape(std::string* out, unsigned code) {
  char esc[8];
  std::snprintf(esc, sizeof esc, "\\u%04x", code);
  *out += esc;
}

}  // namespace

Json JsonText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    size_t n = Utf8Length(bytes, i);
    if (n == 0) {
      text += kReplacement;
      ++i;
    } else {
      text.append(bytes.substr(i, n));
      i += n;
    }
  }
  return Json(std::move(text));
}

std::string JsonLine(const Json& value) {
  // Strings that did not come through JsonText are still written as valid
  // UTF-8 (replace), never thrown at.
  std::string dumped =
      value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The dump escapes control characters below 0x20; DEL and the C1 range
  // go out as they are. Both occur only inside strings, where an escape
  // means the same character.
  std::string out;
  out.reserve(dumped.size());
  for (size_t i = 0; i < dumped.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(dumped[i]);
    if (c == 0x7F) {
      AppendUnicodeEscape(&out, c);
    } else if (c == 0xC2 && i + 1 < dumped.size() &&
               static_cast<unsigned char>(dumped[i + 1]) < 0xA0) {
      AppendUnicodeEscape(&out, static_cast<unsigned char>(dumped[++i]));
    } else {
      out += char(c);
    }
  }
  return out;
}

}  // namespace vqrvfy
