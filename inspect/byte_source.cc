/*
 * Hands out bytes from memory or from a descriptor under one contract: success with *got at 0
 * means the end.
 */
#include "inspect/byte_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vqrvfy::inspect {

bool MemorySource::Read(char* buf, size_t size, size_t* got, std::string*) {
  size_t n = std::min({size, max_read_, bytes_.size()});
  std::memcpy(buf, bytes_.data(), n);
  // The next call starts where this one stopped; an empty view gives n = 0.
  bytes_.remove_prefix(n);
  *got = n;
  return true;
}

bool FdSource::Read(char* buf, size_t size, size_t* got, std::string* error) {
  for (;;) {
    ssize_t n = ::read(fd_, buf, size);
    if (n >= 0) {
      *got = size_t(n);
      return true;
    }
    // A signal that interrupts the read loses nothing.
    if (errno == EINTR) continue;
    *error = std::strerror(errno);
    return false;
  }
}

}  // namespace vqrvfy::inspect
