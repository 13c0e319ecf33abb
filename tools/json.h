// Just enough JSON for the command: writing the outcome object, and reading
// the one-level objects that the module's record display writes.
#ifndef VQRVFY_TOOLS_JSON_H_
#define VQRVFY_TOOLS_JSON_H_

#include <map>
#include <string>
#include <string_view>

namespace vqrvfy::cli {

// A JSON string literal for 8-bit text: bytes from 0x80 on are read as
// Latin-1 and written as \u00XX, so the output is plain ASCII.
std::string JsonString(std::string_view text);

// Builds one object, keys in the order they are added.
class JsonObject {
 public:
  JsonObject& Add(std::string_view key, std::string_view text);
  JsonObject& Add(std::string_view key, const char* text) {
    return Add(key, std::string_view(text));
  }
  JsonObject& AddNumber(std::string_view key, uint64_t value);
  JsonObject& AddBool(std::string_view key, bool value);
  JsonObject& AddNull(std::string_view key);
  // value is already JSON (an object or an array).
  JsonObject& AddRaw(std::string_view key, std::string_view json);
  std::string str() const { return body_ + "}"; }

 private:
  void Key(std::string_view key);
  std::string body_ = "{";
};

// Reads an object whose values are strings, numbers, true, false or null
// (no nesting) into key -> value; string values are unescaped, \u00XX
// giving the byte XX; other values keep their text. False when the text is
// not such an object.
bool ReadFlatObject(std::string_view text, std::map<std::string, std::string>* out);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_TOOLS_JSON_H_
