// Keeping the password out of the texts the FTP client hands back.
#include "fein/ftp_local.h"

#include <gtest/gtest.h>

#include <string>

namespace vqrvfy {
namespace {

// A reply that holds the password in any form is withheld whole; the
// client's own words are never looked at this way.
TEST(HoldsPassword, AnyCaseForwardsOrReversed) {
  struct Case {
    const char* name;
    std::string reply, password;
    bool held;
  };
  const Case cases[] = {
      {"as sent", "530 Password Pw-7f3q!x was refused.", "Pw-7f3q!x", true},
      {"upper case", "530 Password PW-7F3Q!X was refused.", "Pw-7f3q!x", true},
      {"lower case", "530 password pw-7f3q!x", "Pw-7f3q!x", true},
      {"reversed", "530 x!q3f7-wP refused", "Pw-7f3q!x", true},
      {"reversed, other case", "530 X!Q3F7-WP", "Pw-7f3q!x", true},
      {"the whole reply", "pw", "pw", true},
      {"one letter", "530 Login incorrect.", "c", true},
      {"not there", "530 Login incorrect.", "Pw-7f3q!x", false},
      {"part of it only", "530 Pw-7f3 refused", "Pw-7f3q!x", false},
      {"empty password", "530 Login incorrect.", "", false},
      {"empty reply", "", "pw", false},
      // Only letters change case: other bytes must match exactly.
      {"a byte past ASCII is not a letter", "530 \xe9T\xc9", "\xe9t\xe9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HoldsPassword(c.reply, c.password), c.held);
  }
}

TEST(Wipe, LeavesNothing) {
  std::string secret = "Pw-7f3q!x";
  Wipe(&secret);
  EXPECT_EQ(secret, "");
}

}  // namespace
}  // namespace vqrvfy
