// VQRVFY.CONF's text as the command reads it: what each file gives, and the
// reason each refused file is refused for, with where; a secret's value is
// never repeated.
#include "cli/config/config_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/config/config_keys.h"

namespace vqrvfy::cli {
namespace {

constexpr char kPath[] = "/w/VQRVFY.CONF";

bool operator==(const ConfigValues& a, const ConfigValues& b) {
  return a.server == b.server && a.user == b.user && a.send_to == b.send_to &&
         a.require_tls == b.require_tls && a.retries == b.retries;
}

std::string Shown(const ConfigValues& v) {
  return "{" + v.server.value_or("-") + "|" + v.user.value_or("-") + "|" +
         v.send_to.value_or("-") + "|" +
         (v.require_tls ? (*v.require_tls ? "true" : "false") : "-") + "|" +
         (v.retries ? std::to_string(*v.retries) : "-") + "}";
}

struct Good {
  const char* text;
  ConfigValues values;
};

TEST(ConfigTextTest, WhatEachFileGives) {
  const std::vector<Good> cases = {
      {"", {}},
      {"# only a comment\n\n", {}},
      {"server = 'ftp://host:2121/in/'\nuser = \"prov\"\nsend_to = \"'QDA.P1.UPLOAD'\"\n"
       "require_tls = true\nretries = 0\n",
       {"ftp://host:2121/in/", "prov", "'QDA.P1.UPLOAD'", true, 0}},
      {"retries = 100\nrequire_tls = false\n", {{}, {}, {}, false, 100}},
      {"server = 'FEIN'\nuser = ''\n", {"FEIN", "", {}, {}, {}}},
      {"server = 'file:///srv/fein/'", {"file:///srv/fein/", {}, {}, {}, {}}},
      {"server = 'ftp://bob@host/'", {"ftp://bob@host/", {}, {}, {}, {}}},
      // CR LF line ends, a byte-order mark, UTF-8 in a value.
      {"\xEF\xBB\xBFserver = 'sp\xC3\xA4ter'\r\nretries = 3\r\n",
       {"sp\xC3\xA4ter", {}, {}, {}, 3}},
  };
  for (const Good& c : cases) {
    SCOPED_TRACE(c.text);
    ConfigValues values;
    Error e = ParseConfigText(c.text, kPath, &values);
    ASSERT_FALSE(e) << *e;
    EXPECT_EQ(Shown(values), Shown(c.values));
  }
}

// The reason a file is refused for, whole.
struct Refused {
  const char* text;
  const char* reason;
};

TEST(ConfigTextTest, RefusalsSayWhereAndWhat) {
  const std::string list = "(VQRVFY.CONF takes server, user, send_to, require_tls, retries)";
  const std::vector<Refused> cases = {
      // Not TOML: line and column, in toml++'s words.
      {"server = 'a", "/w/VQRVFY.CONF:1:12: Error while parsing string: "
                      "encountered end-of-file"},
      {"user = 'x'\nuser = 'y'\n", "/w/VQRVFY.CONF:2:8: Error while parsing key-value "
                                   "pair: cannot redefine existing string 'user'"},
      {"retries = 3\nretries 4\n", "/w/VQRVFY.CONF:2:9: Error while parsing key-value "
                                   "pair: expected '=', saw '4'"},
      {"server = \"\xFF\"\n", "/w/VQRVFY.CONF:1:10: Encountered invalid utf-8 sequence"},
      // Unknown keys, tables among them, by the line of their key.
      {"server = 'FEIN'\nserverr = 'x'\n",
       "/w/VQRVFY.CONF:2: unknown key 'serverr' " },
      {"[ftp]\nuser = 'x'\n", "/w/VQRVFY.CONF:1: unknown key 'ftp' "},
      {"Server = 'x'\n", "/w/VQRVFY.CONF:1: unknown key 'Server' "},
      // Wrong types.
      {"retries = '3'", "/w/VQRVFY.CONF:1: retries takes a whole number, not a string"},
      {"retries = 1.0", "/w/VQRVFY.CONF:1: retries takes a whole number, not a number "
                        "with a fraction"},
      {"require_tls = 'yes'", "/w/VQRVFY.CONF:1: require_tls takes true or false, not a "
                              "string"},
      {"require_tls = 1", "/w/VQRVFY.CONF:1: require_tls takes true or false, not a whole "
                          "number"},
      {"server = ['a']", "/w/VQRVFY.CONF:1: server takes a string, not an array"},
      {"user = { name = 'a' }", "/w/VQRVFY.CONF:1: user takes a string, not a table"},
      {"send_to = 1979-05-27", "/w/VQRVFY.CONF:1: send_to takes a string, not a date or a "
                               "time"},
      // Values out of bounds.
      {"retries = 101", "/w/VQRVFY.CONF:1: retries takes a whole number from 0 (no retry) "
                        "to 100"},
      {"retries = -1", "/w/VQRVFY.CONF:1: retries takes a whole number from 0 (no retry) "
                       "to 100"},
      {"server = ''", "/w/VQRVFY.CONF:1: server needs a value"},
      {"send_to = ''", "/w/VQRVFY.CONF:1: send_to needs a value"},
      {"server = 'gopher://h/'", "/w/VQRVFY.CONF:1: server takes ftp://, ftps:// or "
                                 "file:// URLs, or a folder"},
      {"server = 'file://rel/'", "/w/VQRVFY.CONF:1: server: a file:// server names an "
                                 "absolute folder: file:///folder/"},
      {"user = 'a:b'", "/w/VQRVFY.CONF:1: user takes the name only; passwords never go in "
                       "VQRVFY.CONF: they come from VQRVFY_FTP_PASSWORD, a netrc file or "
                       "the prompt"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.text);
    ConfigValues values;
    values.retries = 7;  // left as it was
    const std::string reason = ParseConfigText(c.text, kPath, &values).value_or("(taken)");
    const std::string expected = c.reason;
    if (expected.back() == ' ') {
      EXPECT_EQ(reason, expected + list);
    } else {
      EXPECT_EQ(reason, expected);
    }
    EXPECT_EQ(values.retries, 7);
  }
}

// A control character in a value, written as a TOML escape, is refused
// without the value; so is a TAB, which TOML lets through raw.
TEST(ConfigTextTest, ControlCharactersAreRefused) {
  for (const char* text : {"user = \"a\\u0007VALUE\"", "server = \"ftp://h/\\rVALUE\"",
                           "send_to = \"x\tVALUE\"", "send_to = \"x\\u007fVALUE\"",
                           "user = \"VALUE\\nPASS x\""}) {
    SCOPED_TRACE(text);
    ConfigValues values;
    const std::string reason = ParseConfigText(text, kPath, &values).value_or("(taken)");
    EXPECT_NE(reason.find("/w/VQRVFY.CONF:1: "), std::string::npos) << reason;
    EXPECT_NE(reason.find("holds a control character"), std::string::npos) << reason;
    EXPECT_EQ(reason.find("VALUE"), std::string::npos) << reason;
  }
}

// Anything that looks like a secret, at any depth and whether the rest
// parses or not, is refused with where passwords come from, and its value
// is never repeated. The line is the secret's own.
struct Secret {
  const char* text;
  const char* line;  // "PATH:N:"
};

TEST(ConfigTextTest, SecretsAreRefusedAtAnyDepthAndNeverRepeated) {
  const std::vector<Secret> cases = {
      {"password = 'hunter2'", "/w/VQRVFY.CONF:1:"},
      {"server = 'FEIN'\nPASS = 'hunter2'", "/w/VQRVFY.CONF:2:"},
      {"ftp_pwd = 'hunter2'", "/w/VQRVFY.CONF:1:"},
      {"api-Token = 'hunter2'", "/w/VQRVFY.CONF:1:"},
      {"[ftp]\nuser = 'a'\npassword = 'hunter2'\n", "/w/VQRVFY.CONF:3:"},
      {"[secrets]\nx = 'hunter2'\n", "/w/VQRVFY.CONF:1:"},
      {"a.b.credential = 'hunter2'", "/w/VQRVFY.CONF:1:"},
      {"[[hosts]]\nname = 'a'\n[[hosts]]\ntoken = 'hunter2'\n", "/w/VQRVFY.CONF:4:"},
      {"srv = { user = 'a', password = 'hunter2' }", "/w/VQRVFY.CONF:1:"},
      {"list = [{ secret = 'hunter2' }]", "/w/VQRVFY.CONF:1:"},
      {"\"pass word\" = 'hunter2'", "/w/VQRVFY.CONF:1:"},
      // Before any other refusal: an unknown key earlier in the file.
      {"foo = 1\npassword = 'hunter2'", "/w/VQRVFY.CONF:2:"},
      // In a file that is no TOML, where the reason would quote the line.
      {"password = hunter2", "/w/VQRVFY.CONF:1:"},
      {"retries = 3\npassword = 12345hunter2", "/w/VQRVFY.CONF:2:"},
      {"token = 1e99999hunter2", "/w/VQRVFY.CONF:1:"},
      {"retries = 'x\npassword = \"hunter2\"", "/w/VQRVFY.CONF:2:"},
      // A URL that carries one, quoted or not.
      {"server = 'ftp://bob:hunter2@h/'", "/w/VQRVFY.CONF:1:"},
      {"send_to = 'ftps://bob:hunter2@h/in/F'", "/w/VQRVFY.CONF:1:"},
      {"server = ftp://bob:hunter2@h/", "/w/VQRVFY.CONF:1:"},
  };
  for (const Secret& c : cases) {
    SCOPED_TRACE(c.text);
    ConfigValues values;
    const std::string reason = ParseConfigText(c.text, kPath, &values).value_or("(taken)");
    EXPECT_EQ(reason.rfind(c.line, 0), 0u) << reason;
    EXPECT_NE(reason.find("passwords never go in VQRVFY.CONF: they come from "
                          "VQRVFY_FTP_PASSWORD, a netrc file or the prompt"),
              std::string::npos)
        << reason;
    EXPECT_EQ(reason.find("hunter2"), std::string::npos) << reason;
  }
}

// What ConfigText writes reads back as the same values, whatever the
// strings hold (quotes of both kinds, backslashes, UTF-8).
TEST(ConfigTextTest, WrittenTextReadsBackTheSame) {
  const std::vector<ConfigValues> cases = {
      {},
      {"ftp://h:21/dir/", "prov", "'QDA.P12345.UPLOAD'", true, 3},
      {"a folder/with 'quotes' and \"doubles\"", "back\\slash", "sp\xC3\xA4t", false, 0},
      {{}, {}, "ftps://h/in/NAME", {}, 100},
      {"''' and \"\"\"", "", {}, {}, {}},
  };
  for (const ConfigValues& v : cases) {
    const std::string text = ConfigText(v);
    SCOPED_TRACE(text);
    ConfigValues back;
    Error e = ParseConfigText(text, kPath, &back);
    ASSERT_FALSE(e) << *e;
    EXPECT_EQ(Shown(back), Shown(v));
    EXPECT_TRUE(back == v);
  }
  // Keys in the table's order, after the comment.
  EXPECT_EQ(ConfigText({"S", "U", "T", true, 1}).substr(ConfigText({}).size()),
            "server = 'S'\nuser = 'U'\nsend_to = 'T'\nrequire_tls = true\nretries = 1\n");
}

}  // namespace
}  // namespace vqrvfy::cli
