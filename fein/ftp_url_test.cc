/*
 * Checks URL parsing through tables of cases, first directly on ParseFtpUrl and then through the
 * session calls built around it. Accepted URLs are compared field by field, refused ones must fail
 * in both the parser and OpenSession, and the last test opens real session handles to see how
 * DefaultFtpClient describes them before and after closing.
 */
#include "fein/ftp_url.h"

#include <gtest/gtest.h>

#include "fein/ftp_client.h"

namespace vqrvfy {
namespace {

TEST(FtpUrl, AcceptedForms) {
  struct Case {
    const char* url;
    FtpScheme scheme;
    const char* target_url;  // ftp and ftps
    const char* host;        // ftp and ftps, in parts
    int port;
    const char* path;
    const char* folder;  // file
  };
  // The upper-case rows show that only the scheme is lowered: Host and Dir keep their case. The
  // %20 row shows the escape kept in the URL but decoded in the path.
  const Case cases[] = {
      {"ftp://127.0.0.1/", FtpScheme::kFtp, "ftp://127.0.0.1/", "127.0.0.1", 0,
       "/", ""},
      {"ftp://ftp.agency.example:2121/", FtpScheme::kFtp,
       "ftp://ftp.agency.example:2121/", "ftp.agency.example", 2121, "/", ""},
      {"FTP://Host/Dir/Sub/", FtpScheme::kFtp, "ftp://Host/Dir/Sub/", "Host", 0,
       "/Dir/Sub/", ""},
      {"ftp://host/a%20b/", FtpScheme::kFtp, "ftp://host/a%20b/", "host", 0,
       "/a b/", ""},
      {"ftp://[::1]:21/", FtpScheme::kFtp, "ftp://[::1]:21/", "::1", 21, "/",
       ""},
      {"ftp://[::1]/x/", FtpScheme::kFtp, "ftp://[::1]/x/", "::1", 0, "/x/",
       ""},
      {"ftps://host:990/in/", FtpScheme::kFtps, "ftps://host:990/in/", "host",
       990, "/in/", ""},
      {"file:///", FtpScheme::kFile, "", "", 0, "", "/"},
      {"file:///srv/tables/", FtpScheme::kFile, "", "", 0, "", "/srv/tables/"},
      {"FILE:///srv/my%20tables/", FtpScheme::kFile, "", "", 0, "",
       "/srv/my tables/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // A new target for each case, so no field can match through a value left by the previous URL.
    FtpTarget t;
    ASSERT_TRUE(ParseFtpUrl(c.url, &t));
    EXPECT_EQ(t.scheme, c.scheme);
    EXPECT_EQ(t.url, c.target_url);
    EXPECT_EQ(t.host, c.host);
    EXPECT_EQ(t.port, c.port);
    EXPECT_EQ(t.path, c.path);
    EXPECT_EQ(t.folder, c.folder);
  }
}

TEST(FtpUrl, RejectedForms) {
  const char* const cases[] = {
      "",
      "ftp://",
      "ftp:///",
      "ftp://host",        // no '/' after the host
      "ftp://host/dir",    // a folder must end in '/'
      "ftp://user@host/",  // credentials go to the session, not the URL
      "ftp://user:pw@host/",
      "ftp://host:/",
      "ftp://host:0/",
      "ftp://host:65536/",
      "ftp://host:21x/",
      "ftp://ho st/",
      "ftp://host/a b/",
      "ftp://host/dir/?type=a/",
      "ftp://host/dir/#x/",
      "ftp://host/%zz/",
      "ftp://host/%0D%0ADELE%20x/",  // no commands smuggled into CWD
      "ftp://[::1/",
      "http://host/",
      "sftp://host/",
      "ftpx://host/",
      "file://host/srv/",
      "file://srv/",
      "file:///srv/tables",
      "file:///srv/%00/",
      "/srv/tables/",
  };
  for (const char* url : cases) {
    FtpTarget t;
    EXPECT_FALSE(ParseFtpUrl(url, &t)) << url;
    // The same login opens sessions for valid URLs elsewhere, so a -1 here points to the URL.
    EXPECT_EQ(OpenSession(url, "prov", "secret", 0), -1) << url;
  }
  // Tested apart from the table because a string_view cannot be built from a null pointer, so
  // ParseFtpUrl could not take this case.
  EXPECT_EQ(OpenSession(nullptr, "prov", "secret", 0), -1);
}

TEST(FtpUrl, SessionDescribedByItsServerAlone) {
  struct Case {
    const char* url;
    const char* described;
  };
  const Case cases[] = {
      {"ftp://127.0.0.1/", "ftp://127.0.0.1/"},
      {"FTP://Host:2121/Dir/a%20b/", "ftp://Host:2121/Dir/a b/"},
      {"ftps://host:990/in/", "ftps://host:990/in/"},
      {"ftp://[::1]:21/x/", "ftp://[::1]:21/x/"},
      {"file:///srv/my%20tables/", "file:///srv/my tables/"},
  };
  FtpClient* client = DefaultFtpClient();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Comparing the whole description below, not just a part of it, also proves that neither this
    // user name nor this password appears in it.
    int32_t session = OpenSession(c.url, "prov", "s3cret-pw", 0);
    // Handles start at 1; stopping here keeps a failed open from being described and closed as if
    // it were a session.
    ASSERT_GE(session, 1);
    EXPECT_EQ(client->DescribeServer(session), c.described);
    CloseSession(session);
    // A closed handle must be forgotten: its description becomes empty instead of still naming the
    // server.
    EXPECT_EQ(client->DescribeServer(session), "");
  }
}

}  // namespace
}  // namespace vqrvfy
