// The JSON objects the command prints for scripts: each on one line of
// stdout, opening with "schema_version", in the shapes that the schemas in
// docs/schemas/ describe.
#ifndef VQRVFY_CLI_OUTPUT_JSON_OUTPUT_H_
#define VQRVFY_CLI_OUTPUT_JSON_OUTPUT_H_

#include <string>
#include <string_view>

#include "common/text/json.h"

namespace vqrvfy::cli {

// Which shapes the objects have. Every object lists its keys as closed, so
// any change to one (a key added or removed, its type or meaning) comes
// with a new version here and new schema files.
inline constexpr int kJsonSchemaVersion = 1;
inline constexpr std::string_view kSchemaVersionKey = "schema_version";

// The object `value` as the command prints it: "schema_version" first,
// then value's own keys in their order; one line, no newline.
std::string JsonOutputLine(const Json& value);

// JsonOutputLine(value) and a newline on stdout.
void PrintJson(const Json& value);

// Whether `line` opens as JsonOutputLine's lines do: {"schema_version":N,
// with N kJsonSchemaVersion. For lines that are written whole, where
// nothing may be built (a signal handler's).
constexpr bool OpensWithSchemaVersion(std::string_view line) {
  constexpr std::string_view open = "{\"";
  constexpr std::string_view close = "\":";
  if (!line.starts_with(open)) return false;
  line.remove_prefix(open.size());
  if (!line.starts_with(kSchemaVersionKey)) return false;
  line.remove_prefix(kSchemaVersionKey.size());
  if (!line.starts_with(close)) return false;
  line.remove_prefix(close.size());
  int n = 0;
  size_t digits = 0;
  for (; digits < line.size() && line[digits] >= '0' && line[digits] <= '9'; ++digits) {
    n = n * 10 + (line[digits] - '0');
  }
  return digits > 0 && digits < line.size() && (line[digits] == ',' || line[digits] == '}') &&
         n == kJsonSchemaVersion;
}

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_OUTPUT_JSON_OUTPUT_H_
