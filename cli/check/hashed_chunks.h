// A file read once, front to back, in large pieces that a second thread
// hashes (SHA-256) while the caller looks at the same bytes: the digest is
// of exactly what the caller was given.
#ifndef VQRVFY_CLI_CHECK_HASHED_CHUNKS_H_
#define VQRVFY_CLI_CHECK_HASHED_CHUNKS_H_

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "platform/error.h"
#include "cli/check/sha256.h"

namespace vqrvfy::cli {

class HashedChunks {
 public:
  // Reads `path` (opened with OpenRegularFile into fd, closed here) in
  // pieces of `chunk` bytes; a multiple of the caller's record, pieces end
  // on record boundaries.
  HashedChunks(int fd, const std::string& path, size_t chunk);
  ~HashedChunks();
  HashedChunks(const HashedChunks&) = delete;
  HashedChunks& operator=(const HashedChunks&) = delete;

  // The next piece: `chunk` bytes, fewer only at the end of the file, valid
  // until the next call; empty at the end or once a read failed.
  std::span<const char> Next();

  // After the last piece: the bytes handed out, and in *hex the digest of
  // them all. Why not, when a read or the hash failed (*hex then empty).
  Error Finish(std::string* hex);
  uint64_t size() const { return size_; }

 private:
  // One looked at while the other is hashed: the hash is the slower.
  static constexpr size_t kBuffers = 2;

  void Hash();  // the second thread
  void Stop();

  int fd_;
  std::string path_;
  size_t chunk_;
  uint64_t size_ = 0;
  Error read_error_;
  bool ended_ = false;
  std::array<std::unique_ptr<char[]>, kBuffers> buffers_;
  std::array<size_t, kBuffers> filled_{};

  // Shared with the thread: pieces are numbered from 0 and piece n lies in
  // buffers_[n % kBuffers].
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t handed_ = 0;  // pieces handed out, to be hashed
  uint64_t hashed_ = 0;  // pieces hashed, their buffers free again
  bool closing_ = false;
  bool hash_failed_ = false;  // the thread could not go on
  Sha256 sha_;
  std::thread thread_;  // not joinable: hashed on the caller's thread
};

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_CHECK_HASHED_CHUNKS_H_
