#include "cli/receipts/json_shape.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cli/receipts/attempt_id.h"

namespace vqrvfy::cli {
namespace {

bool IsCount(const Json& v) {
  return v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0);
}

bool IsTexts(const Json& v) {
  return v.is_array() && std::all_of(v.begin(), v.end(), [](const Json& e) {
           return e.is_string();
         });
}

bool IsText(const Json& v, bool (*test)(std::string_view)) {
  return v.is_string() && test(v.get_ref<const std::string&>());
}

// Whether a URL carries a password: "scheme://user:password@host/...".
bool NamesPassword(std::string_view url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return false;
  std::string_view authority = url.substr(scheme + 3);
  authority = authority.substr(0, authority.find('/'));
  const size_t at = authority.rfind('@');
  return at != std::string_view::npos &&
         authority.substr(0, at).find(':') != std::string_view::npos;
}

// What the value must be, in words, or nothing when it is that.
Error KindProblem(const Json& v, const KeyShape& shape, bool in_order) {
  switch (shape.kind) {
    case Kind::kText: {
      if (!v.is_string()) return "is not a string";
      const std::string& s = v.get_ref<const std::string&>();
      if (shape.only.empty() || std::find(shape.only.begin(), shape.only.end(), s) !=
                                    shape.only.end()) {
        return std::nullopt;
      }
      return "is none of the values it takes";
    }
    case Kind::kCount:
      return IsCount(v) ? Error() : "is not a whole number from 0";
    case Kind::kPort:
      return IsCount(v) && v.get<uint64_t>() >= 1 && v.get<uint64_t>() <= 65535
                 ? Error()
                 : "is not a port (1-65535)";
    case Kind::kFlag:
      return v.is_boolean() ? Error() : "is not true or false";
    case Kind::kTexts:
      return IsTexts(v) ? Error() : "is not a list of strings";
    case Kind::kTime:
      return IsText(v, IsUtcTimestamp) ? Error() : "is not a time as 2026-12-15T07:10:43Z";
    case Kind::kAttemptId:
      return IsText(v, IsAttemptId) ? Error() : "is not an ID as 20261215T071043Z-1a2b3c4d";
    case Kind::kUrl:
      if (!v.is_string()) return "is not a string";
      return NamesPassword(v.get_ref<const std::string&>())
                 ? Error("holds a password, which is never kept")
                 : Error();
    case Kind::kSha256:
      return IsText(v, IsSha256Hex) ? Error() : "is not a SHA-256 in lower-case hex";
    case Kind::kVersion:
      return IsCount(v) && v.get<uint64_t>() == 1 ? Error() : "is not 1";
    case Kind::kObject:
      if (Error e = ShapeProblem(v, {shape.fields}, in_order)) return ": " + *e;
      return std::nullopt;
  }
  return "is of no known kind";
}

}  // namespace

Error ShapeProblem(const Json& value, KeyShapes parts, bool in_order, bool open) {
  if (!value.is_object()) return "not an object";
  std::vector<const KeyShape*> keys;
  for (std::span<const KeyShape> part : parts) {
    for (const KeyShape& shape : part) keys.push_back(&shape);
  }
  for (const KeyShape* shape : keys) {
    const std::string key(shape->key);
    auto at = value.find(key);
    if (at == value.end()) return "no \"" + key + "\"";
    if (shape->or_null && at->is_null()) continue;
    if (Error e = KindProblem(*at, *shape, in_order)) {
      return "\"" + key + "\"" + (e->starts_with(":") ? "" : " ") + *e;
    }
  }
  size_t i = 0;
  for (const auto& [name, item] : value.items()) {
    const std::string& key = name;  // a binding of its own: lambdas may take it
    const bool listed = std::any_of(keys.begin(), keys.end(),
                                    [&](const KeyShape* s) { return s->key == key; });
    if (!listed && !open) return "\"" + key + "\" is no key of it";
    // What an open object says besides its own keys is shown too.
    if (!listed && item.is_string() && NamesPassword(item.get_ref<const std::string&>())) {
      return "\"" + key + "\" holds a password, which is never kept";
    }
    if (in_order && i < keys.size() && keys[i]->key != key) {
      return "\"" + std::string(keys[i]->key) + "\" is out of place (the keys go in order, \"" +
             std::string(keys[0]->key) + "\" first)";
    }
    ++i;
  }
  return std::nullopt;
}

const Json& Member(const Json& object, std::string_view key) {
  static const Json kNull;
  if (!object.is_object()) return kNull;
  auto at = object.find(std::string(key));
  return at == object.end() ? kNull : *at;
}

std::string TextOf(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_unsigned()) return std::to_string(value.get<uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
  return "";
}

}  // namespace vqrvfy::cli
