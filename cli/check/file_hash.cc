/*
 * Reads a file once through a 1 MiB buffer, hashing and counting each piece, so that size and
 * digest describe the same bytes.
 */
#include "cli/check/file_hash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/check/sha256.h"

namespace vqrvfy::cli {

Error HashFile(const std::string& path, uint64_t* size, std::string* sha256) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "cannot open " + path + ": " + std::strerror(errno);
  Sha256 hash;
  std::vector<char> buffer(1 << 20);
  uint64_t total = 0;
  Error failed;
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    // A read interrupted by a signal is tried again, not reported as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is built before close, which could change errno.
      failed = "cannot read " + path + ": " + std::strerror(errno);
      break;
    }
    if (n == 0) break;
    hash.Update(buffer.data(), static_cast<size_t>(n));
    total += static_cast<uint64_t>(n);
  }
  ::close(fd);
  if (failed) return failed;
  *size = total;
  // *size is already set, even if Finish then fails.
  return hash.Finish(sha256);
}

}  // namespace vqrvfy::cli
