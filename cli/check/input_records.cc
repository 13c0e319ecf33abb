#include "cli/check/input_records.h"

#include <unistd.h>

#include "cli/files/regular_file.h"

namespace vqrvfy::cli {
namespace {

constexpr size_t kBufferSize = 512 * 1024;  // few, large reads

}  // namespace

InputRecords::InputRecords(const std::string& path)
    : path_(path),
      scanner_(transfer_record::kLength, this, inspect::KeepRecords::kYes) {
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
  pos_ = end_ = 0;
  error_ = ReadFull(fd_, path_, buf_.get(), kBufferSize, &end_);
  return end_ > 0 && !error_;
}

// One line at a time: the scanner keeps what it needs of a line that runs
// on past the buffer, so the buffer is refilled from its start.
const char* InputRecords::Next() {
  record_ = nullptr;
  while (record_ == nullptr && !ended_) {
    if (pos_ == end_ && !Refill()) {
      ended_ = true;
      if (!error_) scanner_.Finish();  // the last line, when it has no line end
      break;
    }
    pos_ += scanner_.FeedLine(buf_.get() + pos_, end_ - pos_);
  }
  return record_;
}

void InputRecords::Line(const inspect::LineFacts& line) { record_ = line.record; }

}  // namespace vqrvfy::cli
