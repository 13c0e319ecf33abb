// The shape of a JSON object as a table of its keys, for what RECEIPTS/
// holds: a receipt or a ledger line is read only when it has its shape, and
// written only in it, so that what one side writes the other can read.
#ifndef VQRVFY_CLI_RECEIPTS_JSON_SHAPE_H_
#define VQRVFY_CLI_RECEIPTS_JSON_SHAPE_H_

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "common/text/json.h"
#include "platform/error.h"

namespace vqrvfy::cli {

enum class Kind {
  kText,       // a string
  kCount,      // an integer from 0
  kPort,       // an integer from 1 to 65535
  kFlag,       // true or false
  kTexts,      // an array of strings
  kTime,       // "2026-12-15T07:10:43Z"
  kAttemptId,  // "20261215T071043Z-1a2b3c4d"
  kSha256,     // 64 lower-case hex digits
  kUrl,        // a string, and no URL with a password in it (scheme://user:pass@)
  kVersion,    // the number 1: the shape's schema_version
  kObject,     // an object of `fields`, no other key
};

struct KeyShape {
  std::string_view key;
  Kind kind;
  bool or_null = false;
  std::span<const std::string_view> only = {};  // kText: the values taken; empty: any
  std::span<const KeyShape> fields = {};        // kObject: its keys
};

// The keys of an object, in parts: a head that several shapes share, then
// each shape's own.
using KeyShapes = std::initializer_list<std::span<const KeyShape>>;

// Why `value` is no object with these keys, each of its kind, or nothing.
// Every key listed must be there. open: other keys may follow (none a URL
// with a password in it, as for kUrl). in_order:
// the listed keys come first, in the order listed (nested objects too).
Error ShapeProblem(const Json& value, KeyShapes keys, bool in_order, bool open = false);

// object[key], or null where object is no object or has no such key: for
// reading what a shape already vouches for without a throw.
const Json& Member(const Json& object, std::string_view key);

// A string value as it is, a number in digits, anything else "".
std::string TextOf(const Json& value);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_RECEIPTS_JSON_SHAPE_H_
