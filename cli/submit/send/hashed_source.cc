/*
 * Read advances one running SHA-256 and one position together over positioned reads of the file.
 * Restart resets both, then calls Read to hash the skipped prefix. Finish yields a digest only
 * once the position reaches the size.
 */
#include "cli/submit/send/hashed_source.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vqrvfy::cli {

HashedSource::HashedSource(int fd, uint64_t size)
    : fd_(fd), size_(size), sha_(std::make_unique<Sha256>()) {}

Error HashedSource::Restart(uint64_t offset) {
  sha_ = std::make_unique<Sha256>();
  position_ = 0;
  if (offset > size_) return "cannot start past the end of the file";
  std::vector<char> buf(1 << 20);
  while (position_ < offset) {
    size_t got = 0;
    // For offset 2500000 the chunks are 1048576, 1048576 and 402848 bytes.
    size_t want = size_t(std::min<uint64_t>(buf.size(), offset - position_));
    if (Error e = Read(buf.data(), want, &got)) return e;
  }
  return std::nullopt;
}

Error HashedSource::Read(char* buf, size_t n, size_t* got) {
  *got = 0;
  // position_ never passes size_, so the subtraction cannot wrap; at the end n becomes 0 and the
  // call succeeds with *got 0.
  if (n > size_ - position_) n = size_t(size_ - position_);
  while (*got < n) {
    ssize_t r = ::pread(fd_, buf + *got, n - *got, off_t(position_ + *got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return std::string("cannot read the file to send: ") + std::strerror(errno);
    if (r == 0) {
      return "the file to send ends after " + std::to_string(position_ + *got) +
             " bytes, not " + std::to_string(size_) + " as checked: it changed after the check";
    }
    *got += size_t(r);
  }
  // Reached only with all n bytes in; an error leaves digest and position_ unchanged.
  sha_->Update(buf, *got);
  position_ += *got;
  return std::nullopt;
}

Error HashedSource::Finish(std::string* hex) {
  if (position_ != size_) {
    return "only " + std::to_string(position_) + " of " + std::to_string(size_) +
           " bytes were read";
  }
  return sha_->Finish(hex);
}

}  // namespace vqrvfy::cli
