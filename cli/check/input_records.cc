#include "cli/check/input_records.h"

#include <unistd.h>

#include <cstring>

#include "cli/files/regular_file.h"

namespace vqrvfy::cli {
namespace {

constexpr size_t kLength = transfer_record::kLength;
constexpr size_t kBufferSize = 512 * 1024;  // few, large reads
constexpr char kEndOfFileMark = 0x1A;
static_assert(kBufferSize > 2 * kLength);

}  // namespace

InputRecords::InputRecords(const std::string& path) : path_(path) {
  if (Error e = OpenRegularFile(path, &fd_)) {
    fd_ = -1;
    error_ = e;
    ended_ = true;
    return;
  }
  AdviseSequential(fd_);
  buf_.reset(new char[kBufferSize]);
}

InputRecords::~InputRecords() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputRecords::Refill() {
  if (ended_) return false;
  std::memmove(buf_.get(), buf_.get() + pos_, end_ - pos_);
  end_ -= pos_;
  pos_ = 0;
  size_t got = 0;
  error_ = ReadFull(fd_, path_, buf_.get() + end_, kBufferSize - end_, &got);
  end_ += got;
  if (error_ || got == 0) ended_ = true;
  return got > 0 && !error_;
}

const char* InputRecords::Next() {
  for (;;) {
    const char* start = buf_ ? buf_.get() + pos_ : nullptr;
    const void* nl = start ? std::memchr(start, '\n', end_ - pos_) : nullptr;
    if (nl != nullptr) {
      size_t length = size_t(static_cast<const char*>(nl) - start);
      pos_ += length + 1;
      if (length > 0 && start[length - 1] == '\r') --length;
      return Take(start, length);
    }
    if (buf_ && end_ - pos_ == kBufferSize) return LongLine();
    if (!Refill()) return error_ ? nullptr : LastLine();
  }
}

// A record straight from the buffer where the line holds one, else padded.
const char* InputRecords::Take(const char* line, size_t length) {
  if (length >= kLength) return line;
  std::memcpy(padded_.data(), line, length);
  std::memset(padded_.data() + length, ' ', kLength - length);
  return padded_.data();
}

// A line longer than the buffer: its record, and the rest up to the line
// end passed over.
const char* InputRecords::LongLine() {
  std::memcpy(padded_.data(), buf_.get() + pos_, kLength);
  pos_ = end_;
  while (Refill()) {
    const void* nl = std::memchr(buf_.get(), '\n', end_);
    if (nl != nullptr) {
      pos_ = size_t(static_cast<const char*>(nl) - buf_.get()) + 1;
      return padded_.data();
    }
    pos_ = end_;
  }
  return error_ ? nullptr : padded_.data();
}

// What is left when the file ends without a line end.
const char* InputRecords::LastLine() {
  const char* start = buf_ ? buf_.get() + pos_ : nullptr;
  size_t length = end_ - pos_;
  pos_ = end_;
  if (length > 0 && start[length - 1] == kEndOfFileMark) --length;
  if (length == 0) return nullptr;
  if (start[length - 1] == '\r') --length;
  return Take(start, length);
}

}  // namespace vqrvfy::cli
