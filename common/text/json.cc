#include "common/text/json.h"

#include "common/chars/spellings.h"

namespace vqrvfy {

Json JsonText(std::string_view bytes) { return Json(Escaped(bytes, kJsonTextSpelling)); }

Json JsonTexts(const std::vector<std::string>& texts) {
  Json out = Json::array();
  for (const std::string& text : texts) out.push_back(JsonText(text));
  return out;
}

Json JsonTextOrNull(std::string_view text) {
  return text.empty() ? Json(nullptr) : JsonText(text);
}

std::string JsonLine(const Json& value) {
  // Strings that did not come through JsonText are still written as valid
  // UTF-8 (replace), never thrown at.
  std::string dumped =
      value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The dump escapes control characters below 0x20; DEL and the C1 range
  // go out as they are. Both occur only inside strings, where an escape
  // means the same character.
  return Escaped(dumped, kJsonControlSpelling);
}

}  // namespace vqrvfy
