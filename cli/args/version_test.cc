// What `vqrvfy --version` prints for the library it finds beside it.
#include "cli/args/version.h"

#include <gtest/gtest.h>

#include <string>

namespace vqrvfy::cli {
namespace {

TEST(VersionTest, TheLibrarysVersionIsNamedOnlyWhenItDiffers) {
  struct Case {
    const char* library;
    std::string text;
    std::string json;
  };
  // The command is 1.0.0 in each row. The row with a trailing space shows that versions are
  // compared exactly, without trimming. In the last row the byte 0xff is written as \xff in the
  // text, but as U+FFFD (bytes ef bf bd) in the JSON, which has to be valid UTF-8.
  const Case cases[] = {
      {"1.0.0", "vqrvfy 1.0.0\n", R"({"version":"1.0.0","exit_status":0})"},
      {"1.1.0", "vqrvfy 1.0.0 (loaded library: 1.1.0)\n",
       R"({"version":"1.0.0","library_version":"1.1.0","exit_status":0})"},
      {"1.0.0 ", "vqrvfy 1.0.0 (loaded library: 1.0.0 )\n",
       R"({"version":"1.0.0","library_version":"1.0.0 ","exit_status":0})"},
      {nullptr, "vqrvfy 1.0.0 (loaded library: no version)\n",
       R"({"version":"1.0.0","library_version":null,"exit_status":0})"},
      // Whatever the library holds reaches no terminal raw.
      {"9\x1b[2J\xff", "vqrvfy 1.0.0 (loaded library: 9\\x1b[2J\\xff)\n",
       R"({"version":"1.0.0","library_version":"9\u001b[2J)"
       "\xef\xbf\xbd"
       R"(","exit_status":0})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Versions v{"1.0.0", c.library};
    EXPECT_EQ(VersionText(v), c.text);
    // Compared as a string, so the order of the members is checked as well as their values.
    EXPECT_EQ(JsonLine(VersionJson(v)), c.json);
  }
}

}  // namespace
}  // namespace vqrvfy::cli
