// --send-to's REMOTE as the command takes it: full URLs, bare names in
// --server's folder, and what it refuses.
#include "cli/submit/send/send_target.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/args/command_line.h"

namespace vqrvfy::cli {
namespace {

// Sets only the URL text and leaves the host at its default, so a bare-name row passes only when
// ParseSendTarget takes host, port, user and folder from that text.
Server FtpServer(const std::string& url) {
  Server s;
  s.url = url;
  return s;
}

Server FileServer(const std::string& url) {
  Server s;
  s.url = url;
  s.is_file = true;
  return s;
}

// remote and server go in, the other fields are what must come out. Rows are filled by position,
// so the field order here must match theirs.
struct Taken {
  const char* remote;
  Server server;
  SendScheme scheme;
  const char* host;
  int port;
  const char* user;
  const char* folder;
  const char* name;
  bool quoted;
  const char* url;
};

// A URL is percent-decoded into folder and name, then encoded afresh for url: a%20b gives the
// folder "a b/" and a%20b again. A bare name is not decoded, so "a%41" stays as it is and its '%'
// becomes %25, giving a%2541.
TEST(SendTarget, TakesUrlsAndBareNames) {
  // Full URLs are paired with this empty server, so they must resolve from their own text alone.
  const Server none;
  const Taken cases[] = {
      {"ftp://host.example/incoming/ZELKIFTP.TRN", none, SendScheme::kFtp, "host.example", 21,
       "", "incoming/", "ZELKIFTP.TRN", false, "ftp://host.example/incoming/ZELKIFTP.TRN"},
      {"ftps://prov@10.0.0.5:2121/up/X.TRN", none, SendScheme::kFtps, "10.0.0.5", 2121, "prov",
       "up/", "X.TRN", false, "ftps://prov@10.0.0.5:2121/up/X.TRN"},
      {"ftps://h/X", none, SendScheme::kFtps, "h", 990, "", "", "X", false, "ftps://h/X"},
      {"ftp://h:21/X", none, SendScheme::kFtp, "h", 21, "", "", "X", false, "ftp://h/X"},
      {"FTP://H/a%20b/c", none, SendScheme::kFtp, "H", 21, "", "a b/", "c", false,
       "ftp://H/a%20b/c"},
      // The login folder's parent: an absolute folder.
      {"ftp://h/%2Fabs/dir/X", none, SendScheme::kFtp, "h", 21, "", "/abs/dir/", "X", false,
       "ftp://h/%2Fabs/dir/X"},
      {"ftp://h/%27QDA.P12345.UPLOAD%27", none, SendScheme::kFtp, "h", 21, "", "",
       "'QDA.P12345.UPLOAD'", true, "ftp://h/%27QDA.P12345.UPLOAD%27"},
      {"ftp://h/'QDA.P12345.UPLOAD'", none, SendScheme::kFtp, "h", 21, "", "",
       "'QDA.P12345.UPLOAD'", true, "ftp://h/%27QDA.P12345.UPLOAD%27"},
      {"ftp://[::1]:2121/x", none, SendScheme::kFtp, "::1", 2121, "", "", "x", false,
       "ftp://[::1]:2121/x"},
      {"ftp://a%40b@h/x", none, SendScheme::kFtp, "h", 21, "a@b", "", "x", false,
       "ftp://a%40b@h/x"},
      // A ';' reaches the server as written, not as libcurl's ";type=".
      {"ftp://h/x;type=a", none, SendScheme::kFtp, "h", 21, "", "", "x;type=a", false,
       "ftp://h/x%3Btype%3Da"},
      {"file:///srv/drop/ZELKIFTP.TRN", none, SendScheme::kFile, "", 21, "", "/srv/drop/",
       "ZELKIFTP.TRN", false, "file:///srv/drop/ZELKIFTP.TRN"},
      {"file:///srv/dr%20op/x", none, SendScheme::kFile, "", 21, "", "/srv/dr op/", "x", false,
       "file:///srv/dr%20op/x"},
      // In a drop folder a quote is only a character of the name.
      {"file:///srv/'Q'", none, SendScheme::kFile, "", 21, "", "/srv/", "'Q'", false,
       "file:///srv/%27Q%27"},
      // Bare names, in --server's folder, taken as written.
      {"ZELKIFTP.TRN", FtpServer("ftp://prov@h:2121/incoming/"), SendScheme::kFtp, "h", 2121,
       "prov", "incoming/", "ZELKIFTP.TRN", false, "ftp://prov@h:2121/incoming/ZELKIFTP.TRN"},
      {"'QDA.P12345.UPLOAD'", FtpServer("ftp://h/"), SendScheme::kFtp, "h", 21, "", "",
       "'QDA.P12345.UPLOAD'", true, "ftp://h/%27QDA.P12345.UPLOAD%27"},
      {"a%41", FtpServer("ftp://h/"), SendScheme::kFtp, "h", 21, "", "", "a%41", false,
       "ftp://h/a%2541"},
      {"X.TRN", FileServer("file:///srv/dr%20op/"), SendScheme::kFile, "", 21, "",
       "/srv/dr op/", "X.TRN", false, "file:///srv/dr%20op/X.TRN"},
      {"X.TRN", FtpServer("ftps://h/up"), SendScheme::kFtps, "h", 990, "", "up/", "X.TRN",
       false, "ftps://h/up/X.TRN"},
  };
  for (const Taken& c : cases) {
    SCOPED_TRACE(c.remote);
    SendTarget t;
    std::optional<Failed> failed = ParseSendTarget(c.remote, c.server, true, &t);
    // Leaves the test at the first refused row; the EXPECTs below go on, so one row shows all its
    // mismatches.
    ASSERT_FALSE(failed) << failed->reason;
    EXPECT_EQ(t.scheme, c.scheme);
    EXPECT_EQ(t.host, c.host);
    EXPECT_EQ(t.port, c.port);
    EXPECT_EQ(t.user, c.user);
    EXPECT_EQ(t.folder, c.folder);
    EXPECT_EQ(t.name, c.name);
    EXPECT_EQ(t.quoted, c.quoted);
    EXPECT_EQ(t.url, c.url);
  }
}

struct Refused {
  const char* remote;
  bool server_given;
  const char* says;
};

TEST(SendTarget, RefusesWithStatusTwo) {
  // These are C strings, so a NUL can only be tried as %00: a raw one would end REMOTE before the
  // parser saw it.
  const Refused cases[] = {
      {"ftp://prov:S3cret@h/x", true, "must not carry a password"},
      {"ftp://h/dir/", true, "path ends in '/'"},
      {"ftp://h", true, "path ends in '/'"},
      {"ftp://h/x?y", true, "query or fragment"},
      {"ftp://h/x#f", true, "query or fragment"},
      {"ftp://h/x%0d%0aDELE%20y", true, "control character"},
      {"ftp://h/x%00", true, "control character"},
      {"ftp://h/x%7F", true, "control character"},
      {"ftp://h/x\r\nDELE y", true, "control character"},
      {"ZELK\tIFTP", true, "control character"},
      {"ftp://h/x%0", true, "escape of two hex digits"},
      {"ftp://h/x%zz", true, "escape of two hex digits"},
      {"ftp://h:0/x", true, "port from 1 to 65535"},
      {"ftp://h:70000/x", true, "port from 1 to 65535"},
      {"ftp://h:ab/x", true, "port from 1 to 65535"},
      {"ftp://bad host/x", true, "bad host name"},
      {"ftp:///x", true, "needs a host"},
      {"ftp://@h/x", true, "empty user"},
      {"ftp://h/dir/..", true, "not '.' or '..'"},
      {"file://host/x", true, "absolute folder"},
      {"file://x", true, "absolute folder"},
      {"http://h/x", true, "--send-to takes"},
      {"dir/NAME", true, "--send-to takes"},
      {"host:NAME", true, "--send-to takes"},
      {"", true, "--send-to takes"},
      {"..", true, "not '.' or '..'"},
      {"NAME", false, "needs --server"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.remote);
    SendTarget t;
    // The server's URL is usable in each row, so NAME is refused only because server_given is
    // false.
    std::optional<Failed> failed = ParseSendTarget(c.remote, FtpServer("ftp://h/"),
                                                   c.server_given, &t);
    // Has to be an ASSERT: the lines below dereference failed, which is undefined when it is
    // empty.
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, kExitUsage);
    EXPECT_NE(failed->reason.find(c.says), std::string::npos) << failed->reason;
    // The value is never repeated: it may hold a password or a control.
    EXPECT_EQ(failed->reason.find("S3cret"), std::string::npos);
    EXPECT_EQ(failed->reason.find('\r'), std::string::npos);
  }
}

}  // namespace
}  // namespace vqrvfy::cli
