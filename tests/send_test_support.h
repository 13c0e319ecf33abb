// What the send tests share: a scratch folder with a staged file in it,
// a request for it, and a look at what a server's folder holds.
#ifndef VQRVFY_TESTS_SEND_TEST_SUPPORT_H_
#define VQRVFY_TESTS_SEND_TEST_SUPPORT_H_

#include <cstdint>
#include <set>
#include <string>

#include "cli/submit/send/sender.h"

namespace vqrvfy::test {

// A fresh folder under /tmp, removed with all it holds at the end; the
// server's folder `srv` in it.
class SendScratch {
 public:
  SendScratch();
  ~SendScratch();
  SendScratch(const SendScratch&) = delete;
  SendScratch& operator=(const SendScratch&) = delete;

  const std::string& path() const { return path_; }
  std::string srv() const { return path_ + "/srv"; }

  // Stages `bytes` as the file to send (open for reading in fd()), its
  // SHA-256 in sha256().
  void Stage(const std::string& bytes);
  int fd() const { return fd_; }
  const std::string& bytes() const { return bytes_; }
  const std::string& sha256() const { return sha256_; }

 private:
  std::string path_;
  std::string bytes_, sha256_;
  int fd_ = -1;
};

// Bytes that differ from run to run of a test only by seed.
std::string SomeBytes(size_t n, unsigned seed = 1);
std::string Sha256Hex(const std::string& bytes);

// remote (a URL, or a bare name with server_url) parsed; fails the test
// when it cannot be.
cli::SendTarget TargetOf(const std::string& remote, const std::string& server_url = "");

// ftp://host/ as ftp://user@host/.
std::string WithUser(const std::string& url, const std::string& user);

// A request for the scratch's staged file, `seconds` to go.
cli::SendRequest RequestFor(const SendScratch& s, const cli::SendTarget& target,
                            const std::string& password, const std::string& temporary,
                            int seconds = 20);

// The names in a folder (no . and ..), and a file's bytes.
std::set<std::string> NamesIn(const std::string& folder);
std::string Contents(const std::string& path);

// Every text field of an outcome, for a look for a password.
std::string AllText(const cli::SendOutcome& o);

}  // namespace vqrvfy::test

#endif  // VQRVFY_TESTS_SEND_TEST_SUPPORT_H_
