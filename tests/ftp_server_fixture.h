// Real FTP servers on 127.0.0.1 for the download and send tests. Each runs as a child
// process of the test, started on a free port and stopped by its own
// process id when the object goes away.
#ifndef VQRVFY_TESTS_FTP_SERVER_FIXTURE_H_
#define VQRVFY_TESTS_FTP_SERVER_FIXTURE_H_

#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace vqrvfy::test {

// The name the table has on the agency's server, quotes included.
inline constexpr char kRemoteTableName[] = "'QDA.PZELKVQR.CLNC'";

// pyftpdlib serving one folder to one user (tests/ftp_test_server.py).
class PyFtpServer {
 public:
  // What the server does on RETR.
  enum class Retr { kNormal, kDrop, kStall, kMute, kTrickle };
  // How a failed login repeats the password: not at all, as sent,
  // upper-cased or reversed.
  enum class Echo { kNone, kAsSent, kUpper, kReversed };
  struct Options {
    Retr retr = Retr::kNormal;
    // A failed login is answered "530 Password <what was sent> was
    // refused.", as a careless server might, so that a test can show the
    // password never reaches the operator.
    Echo echo_password_on_530 = Echo::kNone;
    // The user may delete files, so that an injected DELE would take effect.
    bool may_delete = false;

    // For uploads (tests/ftp_test_server.py says how each behaves).
    enum class Stor { kNormal, kDrop, kTrickle };
    enum class Hash { kNone, kRight, kWrong, kGarbage, kXsha256 };
    bool may_write = false;  // store, append, rename, delete
    Stor stor = Stor::kNormal;
    uint64_t drop_after = 0;  // kDrop: bytes of the first upload taken
    bool no_size = false;
    bool no_mlst = false;
    bool wrong_size = false;
    bool refuse_rename = false;
    bool refuse_dele = false;
    bool lose_rename_reply = false;
    Hash hash = Hash::kNone;
    int greet_421 = 0;  // connections greeted with 421 first
  };

  PyFtpServer() = default;
  ~PyFtpServer() { Stop(); }
  PyFtpServer(const PyFtpServer&) = delete;
  PyFtpServer& operator=(const PyFtpServer&) = delete;

  // Serves `dir` to `user` with `password` (an empty user: anonymous
  // only). Its files go to `work`. False, with the reason, when it does not
  // come up.
  bool Start(const std::string& work, const std::string& dir,
             const std::string& user, const std::string& password,
             const Options& options, std::string* why);
  bool Start(const std::string& work, const std::string& dir,
             const std::string& user, const std::string& password, Retr retr,
             std::string* why) {
    Options o;
    o.retr = retr;
    return Start(work, dir, user, password, o, why);
  }
  void Stop();

  // "ftp://127.0.0.1:PORT/"
  std::string url() const;
  // Every command line the server has received, passwords included.
  std::string Commands() const;
  // A line "<CMD> <bytes> complete|incomplete" for each upload received.
  std::string Transfers() const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string commands_path_;
  std::string transfers_path_;
};

// pure-ftpd requiring explicit TLS (AUTH TLS) before the login, with a
// certificate for 127.0.0.1 made afresh and signed by itself.
class PureFtpServer {
 public:
  PureFtpServer() = default;
  ~PureFtpServer() { Stop(); }
  PureFtpServer(const PureFtpServer&) = delete;
  PureFtpServer& operator=(const PureFtpServer&) = delete;

  // Why this machine cannot run it (not root, not installed); "" when it can.
  static std::string Unavailable();

  bool Start(const std::string& work, const std::string& dir,
             const std::string& user, const std::string& password,
             std::string* why);
  void Stop();

  std::string url() const;
  // The PEM file of the server's certificate, for VQRVFY_CA_FILE.
  const std::string& certificate() const { return certificate_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string certificate_;
};

// vsftpd (unpacked by scripts/unpack_servers.sh, not installed) requiring
// explicit TLS (1.2) before the login, with a certificate for 127.0.0.1
// made afresh; the login is a local account made for it (vqsend), whose
// password Start sets.
class VsFtpServer {
 public:
  VsFtpServer() = default;
  ~VsFtpServer() { Stop(); }
  VsFtpServer(const VsFtpServer&) = delete;
  VsFtpServer& operator=(const VsFtpServer&) = delete;

  static constexpr char kUser[] = "vqsend";
  // Why this machine cannot run it; "" when it can.
  static std::string Unavailable();

  // Serves `dir` (made the user's) to kUser with `password`.
  bool Start(const std::string& work, const std::string& dir, const std::string& password,
             std::string* why);
  void Stop();

  std::string url() const;
  const std::string& certificate() const { return certificate_; }
  // Every command and reply, from its protocol log.
  std::string Log() const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string certificate_;
  std::string log_path_;
};

// proftpd (unpacked, not installed) with mod_digest, which answers HASH
// and XSHA256: a real server that reports the SHA-256 of what it holds.
// Plain FTP; the user is a virtual one served as 'nobody'.
class ProFtpServer {
 public:
  ProFtpServer() = default;
  ~ProFtpServer() { Stop(); }
  ProFtpServer(const ProFtpServer&) = delete;
  ProFtpServer& operator=(const ProFtpServer&) = delete;

  static std::string Unavailable();

  bool Start(const std::string& work, const std::string& dir, const std::string& user,
             const std::string& password, std::string* why);
  void Stop();

  std::string url() const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// The folder the unpacked servers are in: VQRVFY_FTP_SERVERS_DIR, else
// /opt/vqrvfy-ftp-servers.
std::string UnpackedServersDir();

// A self-signed certificate for 127.0.0.1: cert.pem and key.pem in work.
bool MakeCertificate(const std::string& work, std::string* why);

// A loopback port that nothing listens on.
int UnusedPort();

// True in a CI run (the environment variable CI is true, 1, yes or on).
bool InCi();

}  // namespace vqrvfy::test

// For a test that cannot run on this machine (a package missing, not root):
// skipped with `reason` on a developer's machine, failed in CI, where a
// skipped test would leave the run green with the test gone. Needs
// <gtest/gtest.h>; returns from the test body.
#define VQRVFY_SKIP_OR_FAIL_IN_CI(reason)                                   \
  do {                                                                    \
    const std::string vqrvfy_reason_ = (reason);                          \
    if (::vqrvfy::test::InCi()) {                                         \
      GTEST_FAIL() << vqrvfy_reason_                                      \
                   << " (CI=" << std::getenv("CI")                        \
                   << ": a test that cannot run fails instead of skipping)"; \
    } else {                                                              \
      GTEST_SKIP() << vqrvfy_reason_;                                     \
    }                                                                     \
  } while (0)

namespace vqrvfy::test {

// Runs a program to its end with `input` on its stdin; its stdout goes to
// *output when given. False, with the reason, unless it exits with 0.
bool RunProgram(const std::vector<std::string>& argv, const std::string& input,
                std::string* output, std::string* why);

}  // namespace vqrvfy::test

#endif  // VQRVFY_TESTS_FTP_SERVER_FIXTURE_H_
