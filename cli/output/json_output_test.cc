// Every JSON object the command prints opens with the schema version, which
// tells a script the shape of the rest.
#include "cli/output/json_output.h"

#include <gtest/gtest.h>

#include <string>

namespace vqrvfy::cli {
namespace {

Json Object(std::initializer_list<std::pair<const char*, Json>> members) {
  Json j = Json::object();
  for (const auto& [key, value] : members) j[key] = value;
  return j;
}

TEST(JsonOutputTest, TheSchemaVersionComesFirstAndTheKeysKeepTheirOrder) {
  struct Case {
    Json value;
    std::string line;
  };
  const Case cases[] = {
      {Object({{"error", "no such file"}, {"exit_status", 1}}),
       R"({"schema_version":1,"error":"no such file","exit_status":1})"},
      {Object({{"zeta", 1}, {"alpha", nullptr}, {"list", Json::array()}}),
       R"({"schema_version":1,"zeta":1,"alpha":null,"list":[]})"},
      {Json::object(), R"({"schema_version":1})"},
      // A value that names the key itself cannot make a second one, nor
      // change the version.
      {Object({{"a", 1}, {"schema_version", 7}}), R"({"schema_version":1,"a":1})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(JsonOutputLine(c.value), c.line);
  }
  EXPECT_TRUE(OpensWithSchemaVersion(JsonOutputLine(cases[0].value)));
}

TEST(JsonOutputTest, ALineWrittenWholeIsCheckedForTheVersionItOpensWith) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"schema_version":1,"error":"interrupted","exit_status":130})", true},
      {R"({"schema_version":1})", true},
      {R"({"error":"interrupted","schema_version":1,"exit_status":130})", false},
      {R"({"error":"interrupted","exit_status":130})", false},
      {R"({"schema_version":2,"error":"x"})", false},
      {R"({"schema_version":11,"error":"x"})", false},
      {R"({"schema_version":,"error":"x"})", false},
      {R"({"schema_version":1)", false},
      {R"({"schema_version" :1,"error":"x"})", false},
      {R"({"schema_versions":1,"error":"x"})", false},
      {"", false},
  };
  for (const auto& [line, opens] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(OpensWithSchemaVersion(line), opens);
  }
}

}  // namespace
}  // namespace vqrvfy::cli
