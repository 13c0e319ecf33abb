/*
 * Gives send tests a temporary folder with a staged file, a request describing that file, and ways
 * to look at the results. A test calls Stage on a SendScratch, parses a target with TargetOf and
 * hands both to RequestFor, which copies the descriptor, size and digest out of the scratch. Stage
 * must therefore come before RequestFor, and the scratch must outlive the request, because it
 * keeps ownership of the descriptor.
 */
#include "tests/send_test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "cli/check/sha256.h"
#include "cli/credentials/server.h"

namespace vqrvfy::test {

SendScratch::SendScratch() {
  char name[] = "/tmp/vqrvfy-send-XXXXXX";
  // mkdtemp replaces the X's in place, so the name must be a writable array. srv() is built from
  // path_ and can be created only after this.
  path_ = ::mkdtemp(name);
  std::filesystem::create_directory(srv());
}

SendScratch::~SendScratch() {
  if (fd_ >= 0) ::close(fd_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void SendScratch::Stage(const std::string& bytes) {
  bytes_ = bytes;
  sha256_ = Sha256Hex(bytes);
  const std::string staged = path_ + "/ZELKIFTP.TRN";
  // The unnamed stream is flushed and closed at the end of this statement, so the open below sees
  // the complete file.
  std::ofstream(staged, std::ios::binary) << bytes;
  // Staging again closes the earlier descriptor, so a request built before that no longer has a
  // valid one.
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(staged.c_str(), O_RDONLY | O_CLOEXEC);
}

std::string SomeBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  // Keeps the low 8 bits of each number, so zero bytes and line ends occur too. The standard fixes
  // mt19937's sequence, so a seed gives the same bytes everywhere.
  for (char& c : bytes) c = char(random());
  return bytes;
}

std::string Sha256Hex(const std::string& bytes) {
  cli::Sha256 sha;
  sha.Update(bytes.data(), bytes.size());
  std::string hex;
  sha.Finish(&hex);
  return hex;
}

cli::SendTarget TargetOf(const std::string& remote, const std::string& server_url) {
  cli::Server server;
  server.url = server_url;
  cli::SendTarget target;
  std::optional<cli::Failed> failed =
      cli::ParseSendTarget(remote, server, !server_url.empty(), &target);
  // The reason is read only when the expectation fails, which is when `failed` holds a value.
  EXPECT_FALSE(failed) << failed->reason;
  return target;
}

std::string WithUser(const std::string& url, const std::string& user) {
  const size_t host = url.find("://") + 3;
  return url.substr(0, host) + user + "@" + url.substr(host);
}

cli::SendRequest RequestFor(const SendScratch& s, const cli::SendTarget& target,
                            const std::string& password, const std::string& temporary,
                            int seconds) {
  cli::SendRequest r;
  r.target = target;
  r.password = password;
  r.fd = s.fd();
  r.size = s.bytes().size();
  r.expected_sha256 = s.sha256();
  r.temporary = temporary;
  r.retries = 0;
  // The deadline is a point in time counted from here, so work between building the request and
  // sending it uses up the seconds.
  r.deadline = cli::SendClock::now() + std::chrono::seconds(seconds);
  return r;
}

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string AllText(const cli::SendOutcome& o) {
  std::string all = o.method + "\n" + o.sha256_sent + "\n" + o.server_sha256 + "\n" +
                    o.temporary + "\n" + o.tls_version + "\n" + o.tls_cipher + "\n" + o.error +
                    "\n" + o.cleanup + "\n";
  for (const std::string& t : o.temporaries) all += t + "\n";
  for (const std::string& r : o.replies) all += r + "\n";
  return all;
}

}  // namespace vqrvfy::test
