// The staged file's bytes on their way out, each fed to a SHA-256 as it is
// handed over, so that the digest is of exactly what was sent. Reads with
// its own offset (pread): a transfer started again reads from where it
// says, whatever the descriptor's offset.
#ifndef VQRVFY_CLI_SUBMIT_SEND_HASHED_SOURCE_H_
#define VQRVFY_CLI_SUBMIT_SEND_HASHED_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cli/check/sha256.h"
#include "platform/error.h"

namespace vqrvfy::cli {

class HashedSource {
 public:
  // fd: the file, open for reading; size: the bytes to send, as checked.
  HashedSource(int fd, uint64_t size);

  // Starts over at `offset`, with a fresh digest: the bytes before it (what
  // a resumed transfer does not send again) are read and hashed here, so
  // that the digest still covers the whole file. The reason when they
  // cannot be read.
  Error Restart(uint64_t offset);

  // Up to n bytes into buf, never past `size`; 0 at the end. The reason
  // when the file cannot be read or ends before `size` (it was cut short
  // after the check).
  Error Read(char* buf, size_t n, size_t* got);

  // The digest of every byte from 0 to position(), once all were read; the
  // reason when the file was not read to its end or the hash failed.
  Error Finish(std::string* hex);

  uint64_t position() const { return position_; }
  uint64_t size() const { return size_; }

 private:
  int fd_;
  uint64_t size_;
  uint64_t position_ = 0;
  std::unique_ptr<Sha256> sha_;
};

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_SUBMIT_SEND_HASHED_SOURCE_H_
