/*
 * Reads a file into two buffers in turn while a second thread hashes what was handed out. Next
 * fills a buffer and raises handed_, Hash follows and raises hashed_, and Finish stops the thread
 * before it takes the digest.
 */
#include "cli/check/hashed_chunks.h"

#include <unistd.h>

#include <system_error>

#include "cli/files/regular_file.h"

namespace vqrvfy::cli {

HashedChunks::HashedChunks(int fd, const std::string& path, size_t chunk)
    : fd_(fd), path_(path), chunk_(chunk) {
  AdviseSequential(fd_);
  for (auto& b : buffers_) b.reset(new char[chunk_]);
  try {
    thread_ = std::thread(&HashedChunks::Hash, this);
  } catch (const std::system_error&) {
    // No second thread to be had: the caller's hashes each piece.
  }
}

HashedChunks::~HashedChunks() {
  Stop();
  ::close(fd_);
}

std::span<const char> HashedChunks::Next() {
  if (ended_) return {};
  const uint64_t n = handed_;
  char* buf = buffers_[n % kBuffers].get();
  if (thread_.joinable()) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Piece n reuses the buffer of piece n - 2: piece 2 waits while hashed_ is 0, since 2 - 0 is
    // not below 2.
    changed_.wait(lock, [&] { return n - hashed_ < kBuffers || hash_failed_; });
  }
  size_t got = 0;
  read_error_ = ReadFull(fd_, path_, buf, chunk_, &got);
  // A short piece is the last, so the next call returns empty without reading.
  if (read_error_ || got < chunk_) ended_ = true;
  if (got == 0) return {};
  size_ += got;
  filled_[n % kBuffers] = got;
  if (!thread_.joinable()) {
    sha_.Update(buf, got);
    ++handed_;
  } else {
    std::lock_guard<std::mutex> lock(mutex_);
    ++handed_;
  }
  changed_.notify_all();
  return {buf, got};
}

void HashedChunks::Hash() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return hashed_ < handed_ || closing_; });
    if (hashed_ == handed_) return;  // closing, and every piece hashed
    const size_t i = hashed_ % kBuffers;
    // Hashing runs unlocked so that the caller can fill the other buffer meanwhile.
    lock.unlock();
    try {
      sha_.Update(buffers_[i].get(), filled_[i]);
    } catch (...) {
      lock.lock();
      hash_failed_ = true;
      changed_.notify_all();
      return;
    }
    lock.lock();
    ++hashed_;
    changed_.notify_all();
  }
}

void HashedChunks::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

Error HashedChunks::Finish(std::string* hex) {
  // After the join, sha_ and hash_failed_ can be read without the lock.
  Stop();
  hex->clear();
  if (read_error_) return read_error_;
  if (hash_failed_) return std::string("SHA-256: the hash could not go on (out of memory)");
  return sha_.Finish(hex);
}

}  // namespace vqrvfy::cli
