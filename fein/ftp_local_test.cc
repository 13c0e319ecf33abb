// Keeping the password out of the texts the FTP client hands back.
#include "fein/ftp_local.h"

#include <gtest/gtest.h>

#include <string>

namespace vqrvfy {
namespace {

TEST(Scrub, KnownAnswers) {
  struct Case {
    const char* name;
    std::string text, password, scrubbed;
  };
  const Case cases[] = {
      {"at the start", "pw12 was refused", "pw12", "***** was refused"},
      {"in the middle", "530 pw12 refused", "pw12", "530 ***** refused"},
      {"at the end", "530 Password: pw12", "pw12", "530 Password: *****"},
      {"the whole text", "pw12", "pw12", "*****"},
      {"repeated", "pw12, pw12 and pw12", "pw12", "*****, ***** and *****"},
      {"back to back", "xpw12pw12y", "pw12", "x*****y"},
      // Both occurrences go, and no piece of either is left behind.
      {"overlapping", "xabababy", "abab", "x*****y"},
      {"overlapping, one letter", "aaaa", "aa", "*****"},
      {"not there", "530 Login incorrect.", "pw12", "530 Login incorrect."},
      {"a different case is another password", "PW12", "pw12", "PW12"},
      {"empty password", "530 Login incorrect.", "", "530 Login incorrect."},
      {"empty text", "", "pw12", ""},
      // A password of the mask's character would show in the mask.
      {"password of asterisks", "a**b", "**", "a#####b"},
      // The mask must not complete an occurrence with what precedes it.
      {"mask completes a new occurrence", "aa*", "a*", "*********"},
      {"longer than the text", "pw", "pw12", "pw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got = Scrub(c.text, c.password);
    EXPECT_EQ(got, c.scrubbed);
    if (!c.password.empty()) {
      EXPECT_EQ(got.find(c.password), std::string::npos) << got;
    }
  }
}

TEST(Wipe, LeavesNothing) {
  std::string secret = "Pw-7f3q!x";
  Wipe(&secret);
  EXPECT_EQ(secret, "");
}

}  // namespace
}  // namespace vqrvfy
