// The FTP client against real servers on 127.0.0.1: pyftpdlib for plain FTP
// (well-behaved or not), pure-ftpd for TLS, and local folders.
#include "fein/ftp_client.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fein/ftp_limits.h"
#include "tests/ftp_server_fixture.h"
#include "vqrvfy.h"
#include "tests/test_support.h"
#include "vqrvfy.h"

namespace vqrvfy {
namespace {

using test::Exists;
using test::PureFtpServer;
using test::PyFtpServer;
using test::ReadFile;
using test::ScratchFolder;
using test::WriteFile;

// The plain and TLS servers are both started with this password, whatever the client sends. A case
// that needs a refused login therefore changes just the client's copy.
constexpr char kUser[] = "prov";
constexpr char kPassword[] = "Pw-7f3q!x";
// The table as the server keeps it; it arrives with the same line ends.
const std::string kTable = "PROV0001 123456789 01\nPROV0002 987654321 02\n";
// What a failed fetch must leave as it was.
const std::string kOldTable = "OLD0001  111111111 11\r\n";

// Limits short enough that a server that stops costs a test a second, and
// loose enough that a healthy one on a busy machine never trips them.
class ShortLimits {
 public:
  // The limits belong to the process, not to a session, so the old ones are copied into saved_
  // before SetFtpLimits replaces them. An instance has to be alive while the fetch runs.
  ShortLimits(long reply_seconds, long stall_seconds) : saved_(GetFtpLimits()) {
    FtpLimits l;
    l.connect_timeout_ms = 10000;
    l.reply_timeout_seconds = reply_seconds;
    l.stall_seconds = stall_seconds;
    // 1 << 20 is 1,048,576 bytes per second, far above what a server that has stopped sending
    // reaches. The 44 bytes of kTable are too few for a healthy transfer to be held to that rate
    // for long.
    l.stall_bytes_per_second = 1 << 20;
    SetFtpLimits(l);
  }
  ~ShortLimits() { SetFtpLimits(saved_); }

 private:
  FtpLimits saved_;
};

// Gives an environment variable a value for the length of a scope, or removes it when value is
// nullopt, and puts back the earlier state at the end. It must outlive the fetch that is to see
// the variable.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value)
      : name_(name) {
    // The text is copied into saved_ before setenv or unsetenv runs, since either call may
    // invalidate the pointer that getenv returned.
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // A variable that was absent is removed again rather than set to "", because the two states
    // differ for code that tests getenv for null.
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Just the pointer is kept, so the name must outlive this object. The callers pass string
  // literals.
  const char* name_;
  std::optional<std::string> saved_;
};

// What one pass through Fetch produced. ExpectFailed and ExpectLanded judge it together with the
// state of the local folder.
struct Outcome {
  int32_t result;
  std::string error;  // up to its NUL, or all 500 bytes
  bool error_terminated;
};

// What DownloadFeinTable does: prepare, fetch, read the error.
Outcome Fetch(int32_t session, const std::string& local) {
  // An unknown or closed session is passed on as it is. The tests of bad handles rely on getting
  // the client's own result and error text back.
  FtpClient* ftp = DefaultFtpClient();
  ftp->PrepareSession(session, 1);
  Outcome o;
  o.result = ftp->FetchRemoteFile(session, local.c_str(),
                                  test::kRemoteTableName, 0, 0);
  char buf[500];
  // With the buffer full of 'x', a NUL found later must have been written by ReadLastError. A
  // stray zero on the stack cannot pass for a terminator.
  std::memset(buf, 'x', sizeof buf);
  // The error is read after a success too, which lets ExpectLanded check that the text is then
  // empty.
  ftp->ReadLastError(session, buf, int32_t(sizeof buf));
  const void* nul = std::memchr(buf, '\0', sizeof buf);
  o.error_terminated = nul != nullptr;
  // Without a NUL, std::string(buf) would read past the array, so the length is given explicitly
  // in that case.
  o.error = nul ? std::string(buf) : std::string(buf, sizeof buf);
  return o;
}

// Creates missing parent folders as well. The folder may end in a slash: "served/in/qda/" gives a
// doubled slash before the file name, which the file system treats as one.
void PutTable(const std::string& folder, const std::string& bytes) {
  std::filesystem::create_directories(folder);
  WriteFile(folder + "/" + test::kRemoteTableName, bytes);
}

// A table of `size` zero bytes that takes no room on disk.
void PutSparseTable(const std::string& folder, uintmax_t size) {
  // resize_file needs an existing file, so an empty one is written first and then extended. The
  // added range reads as zeros.
  PutTable(folder, "");
  std::filesystem::resize_file(folder + "/" + test::kRemoteTableName, size);
}

// The temporaries that a landing of `local` left beside it.
std::string TemporariesBeside(const std::string& local) {
  const std::filesystem::path target(local);
  const std::string prefix = target.filename().string() + ".tmp-";
  std::string found;
  // The iterator throws if the parent folder does not exist, so this helper cannot be used for a
  // local path whose folder is missing.
  for (const auto& e :
       std::filesystem::directory_iterator(target.parent_path())) {
    const std::string name = e.path().filename().string();
    // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
    // test. For a target FEINTBL.FLE it picks names beginning with "FEINTBL.FLE.tmp-".
    if (name.rfind(prefix, 0) == 0) found += name + " ";
  }
  return found;
}

// A failed fetch: -1, a description without the password, and the old
// table untouched with nothing left beside it.
void ExpectFailed(const Outcome& o, const std::string& local,
                  const char* error_has, const std::string& password) {
  // The caller must have written kOldTable to local before the fetch, and the folder of local must
  // exist. Otherwise the checks further down fail or throw for reasons unrelated to the fetch.
  EXPECT_EQ(o.result, -1);
  EXPECT_TRUE(o.error_terminated);
  EXPECT_NE(o.error, "");
  // An empty error_has is found at position 0 of any text, so a case that passes "" asks for no
  // particular wording, just for some description.
  EXPECT_NE(o.error.find(error_has), std::string::npos) << o.error;
  // Searching for an empty password would succeed at position 0 and fail the expectation, so
  // logins without a password skip this check.
  if (!password.empty()) {
    EXPECT_EQ(o.error.find(password), std::string::npos) << o.error;
  }
  const std::string now = ReadFile(local);
  // Comparing inside EXPECT_TRUE keeps the contents out of the failure message. A table just over
  // the size limit would otherwise be printed in full, so the size is reported instead.
  EXPECT_TRUE(now == kOldTable) << local << " now holds " << now.size()
                                << " bytes";
  EXPECT_EQ(TemporariesBeside(local), "");
}

// The counterpart of ExpectFailed. The local file must equal bytes exactly, which also shows that
// an old table was replaced and not appended to or partly overwritten.
void ExpectLanded(const Outcome& o, const std::string& local,
                  const std::string& bytes) {
  EXPECT_NE(o.result, -1) << o.error;
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(ReadFile(local), bytes);
  EXPECT_EQ(TemporariesBeside(local), "");
}

// --- FTP servers

enum class Server { kPlain, kNothingListening, kTls };

// One row of the server tests: how the server is set up, what the client is given, and what must
// come out. FtpFetch.Outcome reads the fields, and name becomes part of the test's name.
struct FtpCase {
  const char* name;
  Server server;
  // How the plain server behaves when asked for the table. It also decides which time limit the
  // test shortens.
  PyFtpServer::Retr retr;
  const char* scheme;  // "ftp" or "ftps"
  const char* folder;  // below the served root, in the URL too
  const char* user;    // "" on both sides: anonymous
  const char* password;
  uint32_t flags;
  bool table_on_server;
  // When true, VQRVFY_CA_FILE points at the TLS server's certificate for the length of the test.
  // When false, the variable is removed.
  bool trust_certificate;
  bool lands;
  const char* error_has;  // a piece of the description of a failure
  // The server must never have seen the password (nor PASS at all).
  bool password_unsent;
  // A failed fetch can still have a login to report: WrongPassword and TableMissing expect
  // kInClear, because the password had already been sent when the server answered 530 or 550.
  // Cases that fail before the password goes out expect 0, and so does an anonymous login.
  int32_t login;  // what FtpSessionLogin says after the fetch
};

using R = PyFtpServer::Retr;
constexpr int32_t kTls = VQRVFY_FTP_LOGIN_TLS;
constexpr int32_t kInClear = VQRVFY_FTP_LOGIN_PASSWORD_IN_CLEAR;
const FtpCase kFtpCases[] = {
    {"PlainFtp", Server::kPlain, R::kNormal, "ftp", "", kUser, kPassword, 0,
     true, false, true, "", false, kInClear},
    {"FolderInUrl", Server::kPlain, R::kNormal, "ftp", "in/qda/", kUser,
     kPassword, 0, true, false, true, "", false, kInClear},
    {"Anonymous", Server::kPlain, R::kNormal, "ftp", "", "", "", 0, true, false,
     true, "", false, 0},
    {"WrongPassword", Server::kPlain, R::kNormal, "ftp", "", kUser, "Wr0ng-pw",
     0, true, false, false, "530", false, kInClear},
    {"NothingListening", Server::kNothingListening, R::kNormal, "ftp", "",
     kUser, kPassword, 0, true, false, false, "connect", false, 0},
    {"TableMissing", Server::kPlain, R::kNormal, "ftp", "", kUser, kPassword, 0,
     false, false, false, "550", false, kInClear},
    {"DroppedMidTransfer", Server::kPlain, R::kDrop, "ftp", "", kUser,
     kPassword, 0, true, false, false, "", false, kInClear},
    {"StallsMidTransfer", Server::kPlain, R::kStall, "ftp", "", kUser,
     kPassword, 0, true, false, false, "too slow", false, kInClear},
    {"NeverAnswersRetr", Server::kPlain, R::kMute, "ftp", "", kUser, kPassword,
     0, true, false, false, "server response timeout", false, kInClear},
    {"TlsRequiredServerWithoutTls", Server::kPlain, R::kNormal, "ftp", "",
     kUser, kPassword, 1, true, false, false, "SSL", true, 0},
    {"ImplicitTlsServerWithoutTls", Server::kPlain, R::kNormal, "ftps", "",
     kUser, kPassword, 0, true, false, false, "SSL", true, 0},
    {"TlsRequiredTrustedCertificate", Server::kTls, R::kNormal, "ftp", "",
     kUser, kPassword, 1, true, true, true, "", false, kTls},
    {"TlsRequiredUntrustedCertificate", Server::kTls, R::kNormal, "ftp", "",
     kUser, kPassword, 1, true, false, false, "could not be verified", false, 0},
    // The TLS server refuses a login in the clear: only a client that starts
    // TLS by itself gets in.
    {"TlsOfferedTrustedCertificate", Server::kTls, R::kNormal, "ftp", "",
     kUser, kPassword, 0, true, true, true, "", false, kTls},
    {"TlsOfferedUntrustedCertificate", Server::kTls, R::kNormal, "ftp", "",
     kUser, kPassword, 0, true, false, false, "could not be verified", false, 0},
};

// googletest finds this overload through the argument's namespace and prints the case's name
// instead of a dump of the struct's bytes.
void PrintTo(const FtpCase& c, std::ostream* os) { *os << c.name; }

class FtpFetch : public testing::TestWithParam<FtpCase> {};

TEST_P(FtpFetch, Outcome) {
  const FtpCase& c = GetParam();
  // Unavailable() gives the reason the TLS server cannot be used, or "" when it can. Asking first
  // keeps a machine without it from reporting a failed start as a failed fetch.
  if (c.server == Server::kTls && !PureFtpServer::Unavailable().empty()) {
    VQRVFY_SKIP_OR_FAIL_IN_CI(PureFtpServer::Unavailable());
  }
  ScratchFolder folder;
  // Just the limit under test drops to 1 second while the other stays at 10, so the expected one
  // expires first. A mute server gets reply 1 and stall 10 and must end in "server response
  // timeout"; a stalling one gets 10 and 1 and must end in "too slow".
  ShortLimits limits(c.retr == R::kMute ? 1 : 10, c.retr == R::kStall ? 1 : 10);
  const std::string served = folder.path() + "/served";
  // The root must exist even when no table is put there, as in TableMissing, because the server is
  // started on it.
  std::filesystem::create_directories(served);
  if (c.table_on_server) PutTable(served + "/" + c.folder, kTable);

  // Both objects are declared outside the switch so that the started server lives through the
  // fetch and its command log can be read afterwards.
  PyFtpServer plain;
  PureFtpServer tls;
  std::string why, url;
  switch (c.server) {
    case Server::kPlain:
      ASSERT_TRUE(
          plain.Start(folder.path(), served, c.user, kPassword, c.retr, &why))
          << why;
      url = plain.url();
      break;
    case Server::kTls:
      ASSERT_TRUE(tls.Start(folder.path(), served, c.user, kPassword, &why))
          << why;
      url = tls.url();
      break;
    case Server::kNothingListening:
      url = "ftp://127.0.0.1:" + std::to_string(test::UnusedPort()) + "/";
      break;
  }
  url.replace(0, 3, c.scheme);
  url += c.folder;
  // Passing nullopt removes the variable, so a value set in the shell that runs the tests cannot
  // make an untrusted certificate acceptable.
  ScopedEnv ca("VQRVFY_CA_FILE", c.trust_certificate
                                     ? std::optional(tls.certificate())
                                     : std::nullopt);

  const std::string local = folder.path() + "/FEINTBL.FLE";
  // With an old table in place, either outcome is visible: it must be replaced after a success and
  // unchanged after a failure.
  WriteFile(local, kOldTable);
  int32_t session = OpenSession(url.c_str(), c.user, c.password, c.flags);
  ASSERT_GE(session, 1) << url;
  Outcome o = Fetch(session, local);
  // How the login went: over TLS, or the password in the clear to a server
  // that refused AUTH TLS.
  EXPECT_EQ(SessionLogin(session), c.login);
  CloseSession(session);

  if (c.password_unsent) {
    const std::string commands = plain.Commands();
    EXPECT_EQ(commands.find("PASS"), std::string::npos) << commands;
    // Looks for the password itself as well, in case it went out under a command other than PASS.
    EXPECT_EQ(commands.find(c.password), std::string::npos) << commands;
  }
  if (!c.lands) {
    ExpectFailed(o, local, c.error_has, c.password);
    if (c.server == Server::kTls && !c.trust_certificate) {
      // It names the way to trust a private server.
      EXPECT_NE(o.error.find("VQRVFY_CA_FILE"), std::string::npos) << o.error;
    }
    return;
  }
  ExpectLanded(o, local, kTable);
  if (c.server == Server::kPlain) {
    // TLS asked for before the login; ASCII mode, passive, the name exactly
    // as given, inside the folder.
    const std::string commands = plain.Commands();
    // If AUTH TLS was never sent, find returns npos, the largest value of its type, and the
    // comparison fails as it should.
    EXPECT_LT(commands.find("AUTH TLS\n"), commands.find("USER ")) << commands;
    EXPECT_NE(commands.find("TYPE A\n"), std::string::npos) << commands;
    EXPECT_TRUE(commands.find("EPSV\n") != std::string::npos ||
                commands.find("PASV\n") != std::string::npos)
        << commands;
    EXPECT_EQ(commands.find("PORT "), std::string::npos) << commands;
    // The single quotes are part of the remote name. The newline in the pattern shows that nothing
    // follows the name in the command.
    EXPECT_NE(commands.find("RETR 'QDA.PZELKVQR.CLNC'\n"), std::string::npos)
        << commands;
    if (*c.folder) {
      // The URL's folder is entered one level at a time: "in/qda/" gives two CWD commands, and the
      // joined pattern requires them to follow each other directly.
      EXPECT_NE(commands.find("CWD in\nCWD qda\n"), std::string::npos)
          << commands;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpFetch, testing::ValuesIn(kFtpCases),
                         [](const testing::TestParamInfo<FtpCase>& info) {
                           // googletest allows letters, digits and underscores in these suffixes
                           // and requires them to be unique, so the names in kFtpCases must have
                           // no spaces.
                           return std::string(info.param.name);
                         });

TEST(FtpFetch, CaFileThatCannotBeRead) {
  ScratchFolder folder;
  ShortLimits limits(10, 10);
  const std::string served = folder.path() + "/served";
  PutTable(served, kTable);
  PyFtpServer server;
  std::string why;
  ASSERT_TRUE(
      server.Start(folder.path(), served, kUser, kPassword, R::kNormal, &why))
      << why;
  const std::string local = folder.path() + "/FEINTBL.FLE";
  WriteFile(local, kOldTable);
  // Nothing creates this file in the scratch folder. The server is healthy and the login is right,
  // so the certificate file is the one cause of failure the error should name.
  ScopedEnv ca("VQRVFY_CA_FILE", folder.path() + "/no-such.pem");
  int32_t session = OpenSession(server.url().c_str(), kUser, kPassword, 1);
  Outcome o = Fetch(session, local);
  CloseSession(session);
  ExpectFailed(o, local, "VQRVFY_CA_FILE", kPassword);
  // Refused before connecting: the server saw nothing.
  EXPECT_EQ(server.Commands(), "");
}

// The name comes from the environment: its control characters are shown as
// '?', never obeyed where the failure's text is shown.
TEST(FtpFetch, CaFileNameIsShownWithoutItsControlCharacters) {
  ScratchFolder folder;
  const std::string local = folder.path() + "/FEINTBL.FLE";
  WriteFile(local, kOldTable);
  // Four characters here are control characters: ESC, tab, DEL and the final CR. Each becomes one
  // '?', giving "no?[2J?such?.pem?", while the printable "[2J" after ESC stays.
  ScopedEnv ca("VQRVFY_CA_FILE", folder.path() + "/no\x1b[2J\tsuch\x7f.pem\r");
  // No server is started for this URL. The expected error concerns the certificate file, which is
  // checked before a connection is made.
  int32_t session = OpenSession("ftp://127.0.0.1:1/", kUser, kPassword, 1);
  Outcome o = Fetch(session, local);
  CloseSession(session);
  ExpectFailed(o, local, (folder.path() + "/no?[2J?such?.pem? (VQRVFY_CA_FILE)").c_str(),
               kPassword);
}

TEST(FtpFetch, TableLargerThanTheLimit) {
  ScratchFolder folder;
  ShortLimits limits(10, 10);
  const std::string served = folder.path() + "/served";
  // One byte over the limit is the smallest size that must be refused. The file is sparse, so the
  // test needs little disk space for it.
  PutSparseTable(served, kMaxFeinTableBytes + 1);
  PyFtpServer server;
  std::string why;
  ASSERT_TRUE(
      server.Start(folder.path(), served, kUser, kPassword, R::kNormal, &why))
      << why;
  const std::string local = folder.path() + "/FEINTBL.FLE";
  WriteFile(local, kOldTable);
  int32_t session = OpenSession(server.url().c_str(), kUser, kPassword, 0);
  Outcome o = Fetch(session, local);
  CloseSession(session);
  ExpectFailed(o, local, "larger than", kPassword);
}

// --- Local folders

TEST(FolderFetch, Outcomes) {
  // Bytes the copy must keep exactly: CR LF, LF alone, Latin-1.
  const std::string bytes =
      "PROV0001 123456789 01\r\nPROV0002 98765432\xE9 02\n";
  struct Case {
    const char* name;
    const char* folder;     // below the scratch folder, as on disk
    const char* url_tail;   // the same, as the URL spells it
    const char* table_as;   // "file", "folder" or "" (none)
    const char* local;      // below the scratch folder
    // Also selects the checks for a failure: ExpectFailed needs an old table to compare with, so
    // rows without one are checked separately.
    bool old_table;         // an earlier FEINTBL.FLE is there
    const char* error_has;  // "" when it succeeds
  };
  // In the second row the disk has "my tables/" and the URL says "my%20tables/", so the copy
  // succeeds only if the client decodes the escape before opening the folder.
  const Case cases[] = {
      {"copied", "tables/", "tables/", "file", "FEINTBL.FLE", true, ""},
      {"escaped folder name", "my tables/", "my%20tables/", "file",
       "FEINTBL.FLE", false, ""},
      {"table missing", "tables/", "tables/", "", "FEINTBL.FLE", true,
       "was not found"},
      {"table is a folder", "tables/", "tables/", "folder", "FEINTBL.FLE", true,
       "not a regular file"},
      {"local folder missing", "tables/", "tables/", "file", "gone/FEINTBL.FLE",
       false, "Could not create"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    const std::string dir = scratch.path() + "/" + c.folder;
    std::filesystem::create_directories(dir);
    if (std::string(c.table_as) == "file") PutTable(dir, bytes);
    // The entry exists under the table's name but is a folder, which must be reported differently
    // from a missing table.
    if (std::string(c.table_as) == "folder") {
      std::filesystem::create_directories(dir + test::kRemoteTableName);
    }
    const std::string local = scratch.path() + "/" + c.local;
    if (c.old_table) WriteFile(local, kOldTable);
    const std::string url = "file://" + scratch.path() + "/" + c.url_tail;
    int32_t session = OpenSession(url.c_str(), kUser, kPassword, 0);
    ASSERT_GE(session, 1) << url;
    Outcome o = Fetch(session, local);
    CloseSession(session);
    if (*c.error_has == '\0') {
      ExpectLanded(o, local, bytes);
    } else if (c.old_table) {
      ExpectFailed(o, local, c.error_has, kPassword);
    } else {
      // ExpectFailed does not fit here: there is no old table, and listing the missing folder
      // "gone" would throw. What remains to check is that no file appeared.
      EXPECT_EQ(o.result, -1);
      EXPECT_NE(o.error.find(c.error_has), std::string::npos) << o.error;
      EXPECT_FALSE(Exists(local));
    }
  }
}

TEST(FolderFetch, TableUpToTheLimit) {
  // The limit is inclusive: exactly kMaxFeinTableBytes must be copied, and one byte more must be
  // refused with the old table kept.
  for (uintmax_t size : {kMaxFeinTableBytes, kMaxFeinTableBytes + 1}) {
    SCOPED_TRACE(size);
    ScratchFolder scratch;
    PutSparseTable(scratch.path() + "/tables", size);
    const std::string local = scratch.path() + "/FEINTBL.FLE";
    WriteFile(local, kOldTable);
    const std::string url = "file://" + scratch.path() + "/tables/";
    int32_t session = OpenSession(url.c_str(), "", "", 0);
    Outcome o = Fetch(session, local);
    CloseSession(session);
    if (size > kMaxFeinTableBytes) {
      ExpectFailed(o, local, "larger than", "");
    } else {
      EXPECT_NE(o.result, -1) << o.error;
      // The size is compared rather than the contents, which avoids reading a table of the maximum
      // size into memory.
      EXPECT_EQ(std::filesystem::file_size(local), size);
      EXPECT_EQ(TemporariesBeside(local), "");
    }
  }
}

// --- The session table

// A control character would end an FTP command early and start one of the
// caller's choosing ("USER a\r\nDELE b"): refused in every field, for every
// scheme.
TEST(FtpSessions, ControlCharactersAreRefused) {
  struct Case {
    std::string name, url, user, password;
    bool opens;
  };
  // The accepted rows touch the edges of the refused range: space is 0x20, just above 0x1F, and
  // '~' is 0x7E, just below 0x7F. Bytes from 0x80 up, including 0xFF, which never occurs in UTF-8,
  // must be accepted too.
  std::vector<Case> cases = {
      {"plain values", "ftp://127.0.0.1/", "prov", "Pw-7f3q!x", true},
      {"space, tilde and UTF-8", "ftp://127.0.0.1/a%20b/", "p rov~",
       "p w~\xC3\xA9\xFF", true},
      {"file URL with no login", "file:///tmp/", "", "", true},
      {"anonymous", "ftp://127.0.0.1/", "", "", true},
      {"command in the user", "ftp://127.0.0.1/", "alice\r\nDELE victim", "pw",
       false},
      {"command in the password", "ftp://127.0.0.1/", "alice",
       "pw\r\nDELE victim", false},
      {"escaped command in the URL", "ftp://127.0.0.1/d%0D%0ADELE%20victim/",
       "alice", "pw", false},
      {"file URL, control character in its unused login", "file:///tmp/",
       "a\nb", "", false},
  };
  // Covers both ends of the low range, 0x01 and 0x1F, some values between them, and 0x7F. NUL is
  // left out because it would end the C string passed to OpenSession.
  for (char bad : {'\x01', '\t', '\n', '\r', '\x1B', '\x1F', '\x7F'}) {
    // The decimal code goes into the case name so that traces stay printable: '\x1B' appears as
    // 27.
    const std::string b(1, bad), code = std::to_string(int(bad));
    cases.push_back({"URL path, " + code, "ftp://127.0.0.1/d" + b + "/", "u",
                     "p", false});
    cases.push_back({"URL host, " + code, "ftp://127.0.0.1" + b + "/", "u",
                     "p", false});
    cases.push_back({"file URL, " + code, "file:///tmp/" + b + "/", "", "",
                     false});
    cases.push_back({"user, " + code, "ftp://127.0.0.1/", "us" + b + "er", "p",
                     false});
    // The first and last positions get rows of their own, here and for the password below, so a
    // check that trims or skips the ends of a field would be noticed.
    cases.push_back({"user ends in " + code, "ftp://127.0.0.1/", "user" + b,
                     "p", false});
    cases.push_back({"password, " + code, "ftp://127.0.0.1/", "u",
                     "pa" + b + "ss", false});
    cases.push_back({"password starts with " + code, "ftp://127.0.0.1/", "u",
                     b + "pass", false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t session = OpenSession(c.url.c_str(), c.user.c_str(),
                                  c.password.c_str(), 0);
    if (c.opens) {
      EXPECT_GE(session, 1);
      CloseSession(session);
    } else {
      EXPECT_EQ(session, -1);
      // Requiring TLS must not loosen the check: the same values are refused with the flag set.
      EXPECT_EQ(OpenSession(c.url.c_str(), c.user.c_str(), c.password.c_str(),
                            VQRVFY_FTP_REQUIRE_TLS),
                -1);
    }
  }
  // Null for both user and password is accepted as a login left out, and the session opens as it
  // does with empty strings.
  int32_t no_login = OpenSession("ftp://127.0.0.1/", nullptr, nullptr, 0);
  EXPECT_GE(no_login, 1);
  CloseSession(no_login);
}

// What the server receives when a host passes a login with a command in it:
// nothing of the command, and the file it names stays.
TEST(FtpSessions, InjectedCommandsNeverReachTheServer) {
  ScratchFolder folder;
  ShortLimits limits(10, 10);
  const std::string served = folder.path() + "/served";
  PutTable(served, kTable);
  WriteFile(served + "/victim", "keep me\n");
  PyFtpServer server;
  PyFtpServer::Options options;
  // The server lets this user delete files. Without that permission the victim would survive even
  // if DELE arrived, and the final check would prove nothing.
  options.may_delete = true;
  std::string why;
  ASSERT_TRUE(
      server.Start(folder.path(), served, kUser, kPassword, options, &why))
      << why;
  const std::string local = folder.path() + "/FEINTBL.FLE";
  struct Case {
    const char* name;
    std::string url, user, password;
  };
  const Case cases[] = {
      {"in the user", server.url(), std::string(kUser) + "\r\nDELE victim",
       kPassword},
      {"in the password", server.url(), kUser,
       std::string(kPassword) + "\r\nDELE victim"},
      {"escaped in the URL", server.url() + "%0D%0ADELE%20victim%0D%0A/", kUser,
       kPassword},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t session = OpenSession(c.url.c_str(), c.user.c_str(),
                                  c.password.c_str(), 0);
    EXPECT_EQ(session, -1);
    // The handle is -1, so this fetch fails inside the client. Its outcome is ignored because the
    // test is about what reaches the server.
    Fetch(session, local);  // a host that does not look at the handle
    CloseSession(session);
  }
  // Read once after the loop, so the log covers all the cases, which share this one server.
  const std::string commands = server.Commands();
  EXPECT_EQ(commands.find("DELE"), std::string::npos) << commands;
  EXPECT_EQ(ReadFile(served + "/victim"), "keep me\n");
}

// Both sessions are open at the same time, so their handles must differ even though one is for a
// local folder and the other for a server.
TEST(FtpSessions, HandlesAreDistinctAndPositive) {
  int32_t a = OpenSession("file:///tmp/", nullptr, nullptr, 0);
  int32_t b = OpenSession("ftp://127.0.0.1/", "prov", "pw", 0);
  EXPECT_GE(a, 1);
  EXPECT_GE(b, 1);
  EXPECT_NE(a, b);
  CloseSession(a);
  CloseSession(b);
}

TEST(FtpSessions, ClosedOrUnknownHandles) {
  ScratchFolder scratch;
  PutTable(scratch.path(), kTable);
  const std::string local = scratch.path() + "/FEINTBL.FLE";
  WriteFile(local, kOldTable);
  // The folder holds a table that this session could have fetched, so the failure below comes from
  // the handle being closed and not from a missing file.
  int32_t closed =
      OpenSession(("file://" + scratch.path() + "/").c_str(), "", "", 0);
  CloseSession(closed);
  CloseSession(closed);  // twice is harmless
  // The closed handle is not reused in between, as no session is opened after it. For 0 the
  // expected text is "FTP session 0 is not open."
  for (int32_t handle : {closed, 0, -1, 987654}) {
    SCOPED_TRACE(handle);
    Outcome o = Fetch(handle, local);
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.error,
              "FTP session " + std::to_string(handle) + " is not open.");
    EXPECT_EQ(ReadFile(local), kOldTable);
  }
}

TEST(FtpSessions, ErrorTextIsCutToTheBuffer) {
  FtpClient* ftp = DefaultFtpClient();
  // The full text, "FTP session -5 is not open.", has 27 characters. Eight bytes leave room for
  // "FTP ses" and the NUL.
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  ftp->ReadLastError(-5, buf, int32_t(sizeof buf));
  // Both strings are built with an explicit length of 8, so the NUL in the last byte is compared
  // too. Without the length, the literal would end before it.
  EXPECT_EQ(std::string(buf, sizeof buf), std::string("FTP ses\0", 8));
}

TEST(FtpSessions, SuccessClearsTheLastError) {
  ScratchFolder scratch;
  const std::string local = scratch.path() + "/FEINTBL.FLE";
  int32_t session =
      OpenSession(("file://" + scratch.path() + "/").c_str(), "", "", 0);
  // The table does not exist yet, so this leaves an error in the session. There is no old local
  // file either, which is why ExpectFailed is not used.
  Outcome failed = Fetch(session, local);
  EXPECT_EQ(failed.result, -1);
  EXPECT_NE(failed.error, "");
  PutTable(scratch.path(), kTable);
  // The same session is used again. ExpectLanded requires an empty error text, so the earlier
  // description must be gone after the success.
  ExpectLanded(Fetch(session, local), local, kTable);
  CloseSession(session);
}

}  // namespace
}  // namespace vqrvfy
