#include "cli/output/json_output.h"

#include <cstdio>

namespace vqrvfy::cli {

std::string JsonOutputLine(const Json& value) {
  Json out;
  out[std::string(kSchemaVersionKey)] = kJsonSchemaVersion;
  // The version is the command's to say, whatever the value holds.
  for (const auto& [key, item] : value.items()) {
    if (key != kSchemaVersionKey) out[key] = item;
  }
  return JsonLine(out);
}

void PrintJson(const Json& value) {
  std::string line = JsonOutputLine(value) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace vqrvfy::cli
