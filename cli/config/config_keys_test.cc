// `config set`'s values as each key takes them from the command line, and
// the one table of keys that the file, set and show share.
#include "cli/config/config_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/args/command_line.h"

namespace vqrvfy::cli {
namespace {

TEST(ConfigKeysTest, EveryKeyIsFoundByItsNameAndItsOption) {
  EXPECT_EQ(ConfigKeyList(), "server, user, send_to, require_tls, retries");
  for (const ConfigKey& key : ConfigKeys()) {
    EXPECT_EQ(FindConfigKey(key.name), &key);
    EXPECT_EQ(FindConfigOption(key.option), &key);
    // The option config set takes is the command line's own.
    CommandLine cl;
    const std::string value = key.type == ConfigType::kBoolean ? "yes" : "1";
    Error e = ParseCommandLine({"config", "set", "--" + std::string(key.option), value}, &cl);
    EXPECT_FALSE(e) << *e;
  }
  EXPECT_EQ(FindConfigKey("send-to"), nullptr);
  EXPECT_EQ(FindConfigOption("send_to"), nullptr);
}

// Option, text, and what is stored (as the key's value shown) or the reason.
struct Given {
  const char* option;
  std::string text;
  const char* stored;  // nullptr: refused
  const char* reason;
};

std::string Stored(const ConfigKey& key, const ConfigValues& values) {
  auto value = key.get(values);
  if (!value) return "(none)";
  if (auto* s = std::get_if<std::string>(&*value)) return *s;
  if (auto* b = std::get_if<bool>(&*value)) return *b ? "true" : "false";
  return std::to_string(std::get<int64_t>(*value));
}

TEST(ConfigKeysTest, EachOptionValueTakenOrRefused) {
  const std::string no_passwords =
      "passwords never go in VQRVFY.CONF: they come from VQRVFY_FTP_PASSWORD, a netrc "
      "file or the prompt";
  const std::vector<Given> cases = {
      {"server", "ftp://h:2121/in/", "ftp://h:2121/in/", nullptr},
      {"server", "FEIN", "FEIN", nullptr},
      {"server", "/no/such/folder", "/no/such/folder", nullptr},  // the run's to say
      {"server", "FTPS://h/", "FTPS://h/", nullptr},
      {"server", "", nullptr, "--server needs a value"},
      {"server", "ftp://bob:pw@h/", nullptr,
       "--server carries a password; ", },
      {"server", "nfs://h/", nullptr, "--server takes ftp://, ftps:// or file:// URLs, or a "
                                      "folder"},
      {"server", "ftp:///dir/", nullptr, "--server ftp:// needs a host"},
      {"server", "ftp://h/\r\nDELE x", nullptr,
       "--server holds a control character (a byte below 0x20, or 0x7F), which no FTP "
       "command may hold; the value is not repeated"},
      {"user", "prov", "prov", nullptr},
      {"user", "", "", nullptr},  // as --user "": anonymous
      {"user", "bob:pw", nullptr, "--user takes the name only; "},
      {"user", std::string("a\0b", 3), nullptr, "--user holds a control character"},
      {"send-to", "'QDA.P1.UPLOAD'", "'QDA.P1.UPLOAD'", nullptr},
      {"send-to", "file:///srv/drop/F", "file:///srv/drop/F", nullptr},
      {"send-to", "", nullptr, "--send-to needs a value"},
      {"send-to", "ftp://u:p@h/F", nullptr, "--send-to carries a password; "},
      {"send-to", "F\x7F", nullptr, "--send-to holds a control character"},
      {"require-tls", "yes", "true", nullptr},
      {"require-tls", "YES", "true", nullptr},
      {"require-tls", "true", "true", nullptr},
      {"require-tls", "no", "false", nullptr},
      {"require-tls", "False", "false", nullptr},
      {"require-tls", "1", nullptr, "--require-tls takes yes or no (or true or false)"},
      {"require-tls", "", nullptr, "--require-tls takes yes or no (or true or false)"},
      {"retries", "0", "0", nullptr},
      {"retries", "100", "100", nullptr},
      {"retries", "101", nullptr, "--retries takes a whole number from 0 (no retry) to 100"},
      {"retries", "-1", nullptr, "--retries takes a whole number from 0 (no retry) to 100"},
      {"retries", "3x", nullptr, "--retries takes a whole number from 0 (no retry) to 100"},
  };
  for (const Given& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.text);
    const ConfigKey* key = FindConfigOption(c.option);
    ASSERT_NE(key, nullptr);
    ConfigValues values;
    Error e = TakeOptionValue(*key, "--" + std::string(c.option), c.text, &values);
    if (c.stored) {
      EXPECT_FALSE(e) << *e;
      EXPECT_EQ(Stored(*key, values), c.stored);
    } else {
      ASSERT_TRUE(e);
      const std::string reason = c.reason;
      if (reason.back() == ' ') {
        EXPECT_EQ(*e, reason + no_passwords + (key->name == "user" ? "" :
                                               " (the value is not repeated)"));
      } else {
        EXPECT_EQ(e->rfind(reason, 0), 0u) << *e;
      }
      EXPECT_EQ(Stored(*key, values), "(none)");
      EXPECT_EQ(e->find("pw"), std::string::npos) << *e;
    }
  }
}

TEST(ConfigKeysTest, UrlsThatCarryAPassword) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"ftp://bob:pw@h/", true},     {"FTPS://bob:@h:21/d/", true},
      {"ftp://a@b:pw@h/", true},     {"ftp://bob@h/", false},
      {"ftp://h:21/a:b@c/", false},  {"ftp://h/", false},
      {"bob:pw@h", false},           {"file:///a:b@c/", false},
  };
  for (const auto& [url, holds] : cases) {
    EXPECT_EQ(UrlHoldsPassword(url), holds) << url;
  }
}

}  // namespace
}  // namespace vqrvfy::cli
