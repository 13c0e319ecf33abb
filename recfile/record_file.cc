#include "recfile/record_file.h"

#include <algorithm>
#include <cstring>

#include "layout/paths.h"
#include "layout/settings_record.h"

namespace vqrvfy {
namespace {

constexpr std::string_view kWriteMarker = kWrittenMarker;
// The old end-of-file mark: as the very last byte of a line file, not data.
constexpr char kEndOfFileMark = 0x1A;

// Takes off the end of `chunk` what may still end the line: "\r\x1A",
// "\r" or "\x1A".
std::string HeldBack(std::string* chunk) {
  size_t keep = 0;
  const std::string& c = *chunk;
  if (c.size() >= 2 && c[c.size() - 2] == '\r' && c.back() == kEndOfFileMark) {
    keep = 2;
  } else if (!c.empty() && (c.back() == '\r' || c.back() == kEndOfFileMark)) {
    keep = 1;
  }
  std::string held = c.substr(c.size() - keep);
  chunk->resize(c.size() - keep);
  return held;
}

// A failed open: "35" where nothing is at the name, else "92".
FileStatus OpenFailureStatus(const IoResult& r) {
  FileStatus s = r.code == IoCode::kNotFound ? FileStatus::NotFound() : FileStatus::OpenFailed();
  return s.WithOsError(r.error);
}

bool OnlySpaces(const char* p, size_t n) {
  static const std::string blanks(256, ' ');
  for (size_t step = 0; n > 0; p += step, n -= step) {
    step = std::min(n, blanks.size());
    if (std::memcmp(p, blanks.data(), step) != 0) return false;
  }
  return true;
}

}  // namespace

FileStatus WriteFailureStatus(const IoResult& r) {
  FileStatus s = r.code == IoCode::kNoSpace ? FileStatus::DeviceFull() : FileStatus::IoError();
  return s.WithOsError(r.error);
}

RecordFile::RecordFile(Platform* platform, FileStatus* shared_status,
                       size_t record_length, Organisation organisation,
                       size_t name_width, bool name_needs_nul,
                       NameMarker marker, LongLines long_lines)
    : platform_(platform),
      shared_(shared_status),
      organisation_(organisation),
      name_needs_nul_(name_needs_nul),
      marker_(marker),
      long_lines_(long_lines),
      name_(name_width, ' '),
      record_(record_length, ' ') {}

// An output still open is discarded with its replacement.
RecordFile::~RecordFile() = default;

std::string RecordFile::DiskPath() const {
  const char* nul = static_cast<const char*>(
      std::memchr(name_.data(), '\0', name_.size()));
  if (nul == nullptr && name_needs_nul_) return "";
  std::string_view name(name_.data(),
                        nul ? size_t(nul - name_.data()) : name_.size());
  if (marker_ == NameMarker::kStripped && name.size() >= kWriteMarker.size() &&
      name.substr(name.size() - kWriteMarker.size()) == kWriteMarker) {
    name.remove_suffix(kWriteMarker.size());
  }
  return std::string(name);
}

FileStatus RecordFile::OpenInput() {
  if (state_ != State::kClosed) return Set(FileStatus::AlreadyOpen());
  std::string path = DiskPath();
  if (path.empty()) return Set(FileStatus::OpenFailed());
  IoResult r = platform_->OpenForRead(path, &in_);
  if (!r.ok()) return Set(OpenFailureStatus(r));
  AllocateBuffer();
  pos_ = end_ = 0;
  in_eof_ = false;
  in_error_ = FileStatus::Success();
  state_ = State::kInput;
  return Set(FileStatus::Success());
}

FileStatus RecordFile::OpenOutput(const ReplaceOptions& options) {
  if (state_ != State::kClosed) return Set(FileStatus::AlreadyOpen());
  std::string path = DiskPath();
  if (path.empty()) return Set(FileStatus::OpenFailed());
  out_ = std::make_unique<Replacement>(platform_, path, options);
  IoResult r = out_->Open();
  if (!r.ok()) return Set(OpenFailureStatus(r));
  AllocateBuffer();
  end_ = 0;
  out_error_ = FileStatus::Success();
  state_ = State::kOutput;
  return Set(FileStatus::Success());
}

void RecordFile::AllocateBuffer() {
  // Records are far shorter than the buffer, so one always fits.
  static_assert(kBufferSize > 4 * settings::kSize);
  if (!buf_) {
    buf_.reset(new char[kBufferSize]);
    buf_size_ = kBufferSize;
  }
}

void RecordFile::ReleaseBuffer() {
  buf_.reset();
  buf_size_ = 0;
  pos_ = end_ = 0;
}

bool RecordFile::Refill() {
  if (in_eof_ || !in_error_.ok()) return false;
  if (pos_ > 0) {
    std::memmove(buf_.get(), buf_.get() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ == buf_size_) return false;
  size_t got = 0;
  IoResult r = in_->Read(buf_.get() + end_, buf_size_ - end_, &got);
  if (!r.ok()) {
    in_error_ = FileStatus::IoError().WithOsError(r.error);
    return false;
  }
  if (got == 0) in_eof_ = true;
  end_ += got;
  return got > 0;
}

FileStatus RecordFile::Read() {
  if (state_ == State::kInputEnded) return Set(FileStatus::ReadAfterEnd());
  if (state_ != State::kInput) return Set(FileStatus::NotOpenInput());
  FileStatus s = organisation_ == Organisation::kLine ? ReadLine() : ReadFixed();
  if (s.eof()) state_ = State::kInputEnded;
  return Set(s);
}

FileStatus RecordFile::TakeLine(const char* p, size_t len) {
  size_t rec = record_.size();
  if (len > rec) {
    // Trailing blanks past the record length lose nothing; data does.
    if (long_lines_ == LongLines::kRefused && !OnlySpaces(p + rec, len - rec)) {
      return FileStatus::BadLength();
    }
    len = rec;
  }
  std::memcpy(record_.data(), p, len);
  std::memset(record_.data() + len, ' ', rec - len);
  return FileStatus::Success();
}

FileStatus RecordFile::ReadLine() {
  for (;;) {
    const char* start = buf_.get() + pos_;
    const char* nl =
        static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
    if (nl != nullptr) {
      size_t len = size_t(nl - start);
      if (len > 0 && start[len - 1] == '\r') --len;
      pos_ += size_t(nl - start) + 1;
      return TakeLine(start, len);
    }
    if (end_ - pos_ == buf_size_) return ReadLongLine();
    if (!Refill()) return ReadLastLine();
  }
}

// What is left when the file ends without a line end.
FileStatus RecordFile::ReadLastLine() {
  if (!in_error_.ok()) return in_error_;
  const char* last = buf_.get() + pos_;
  size_t len = end_ - pos_;
  if (len > 0 && last[len - 1] == kEndOfFileMark) --len;
  if (len == 0) {
    pos_ = end_;
    return FileStatus::EndOfFile();
  }
  // The last line has no line end: a record only when it is whole.
  if (last[len - 1] == '\r') --len;
  pos_ = end_;
  if (len < record_.size()) return FileStatus::BadLength();
  return TakeLine(last, len);
}

// A line longer than the buffer: keep the record's part, then the rest
// must be blanks up to the line end. The bytes at the end of a chunk that
// may yet turn out to be the line's end (a CR that an LF follows, or at
// the end of the file a CR, a 0x1A end-of-file mark, or both) are held
// back until the next chunk or the end of the file says what they are, so
// that where a read happens to end never changes the answer.
FileStatus RecordFile::ReadLongLine() {
  const size_t rec = record_.size();
  std::memcpy(record_.data(), buf_.get() + pos_, rec);
  pos_ += rec;
  bool blank = true;
  std::string held;  // at most "\r\x1A"
  for (;;) {
    const char* start = buf_.get() + pos_;
    size_t avail = end_ - pos_;
    const char* nl = static_cast<const char*>(std::memchr(start, '\n', avail));
    std::string tail = held + std::string(start, nl ? size_t(nl - start) : avail);
    pos_ += nl ? size_t(nl - start) + 1 : avail;
    held = nl ? "" : HeldBack(&tail);
    if (nl && !tail.empty() && tail.back() == '\r') tail.pop_back();
    if (long_lines_ == LongLines::kRefused && !OnlySpaces(tail.data(), tail.size())) {
      blank = false;
    }
    if (nl) break;
    if (!Refill()) {
      if (!in_error_.ok()) return in_error_;
      break;  // the end of the file: whatever was held back ends the line
    }
  }
  return blank ? FileStatus::Success() : FileStatus::BadLength();
}

std::span<char> RecordFile::TakeWholeLines() {
  if (state_ != State::kInput || organisation_ != Organisation::kLine) return {};
  const size_t rec = record_.size(), line = rec + 2;
  char* const start = buf_.get() + pos_;
  char* p = start;
  const char* const end = buf_.get() + end_;
  // A line is whole when its first LF ends it after the record and a CR.
  while (size_t(end - p) >= line && p[rec] == '\r' && p[rec + 1] == '\n' &&
         std::memchr(p, '\n', rec) == nullptr) {
    p += line;
  }
  if (p == start) return {};
  pos_ += size_t(p - start);
  Set(FileStatus::Success());
  return {start, size_t(p - start)};
}

FileStatus RecordFile::ReadFixed() {
  const size_t rec = record_.size();
  while (end_ - pos_ < rec) {
    if (!Refill()) {
      if (!in_error_.ok()) return in_error_;
      if (pos_ == end_) return FileStatus::EndOfFile();
      pos_ = end_;
      return FileStatus::BadLength();  // a cut last record
    }
  }
  std::memcpy(record_.data(), buf_.get() + pos_, rec);
  pos_ += rec;
  return FileStatus::Success();
}

FileStatus RecordFile::FlushBuffer() {
  if (!out_error_.ok()) return out_error_;
  if (end_ > 0) {
    IoResult r = out_->Write(buf_.get(), end_);
    end_ = 0;
    if (!r.ok()) out_error_ = WriteFailureStatus(r);
  }
  return out_error_;
}

FileStatus RecordFile::Write() { return WriteFrom(record_.data()); }

FileStatus RecordFile::WriteLines(const char* lines, size_t size) {
  if (state_ != State::kOutput) return Set(FileStatus::NotOpenOutput());
  if (!out_error_.ok()) return Set(out_error_);
  // A few lines are gathered in the buffer; many go out as they lie, after
  // what the buffer holds.
  if (size <= kBufferSize / 16 && size <= buf_size_ - end_) {
    std::memcpy(buf_.get() + end_, lines, size);
    end_ += size;
    return Set(FileStatus::Success());
  }
  if (FlushBuffer().ok()) {
    IoResult r = out_->Write(lines, size);
    if (!r.ok()) out_error_ = WriteFailureStatus(r);
  }
  return Set(out_error_);
}

FileStatus RecordFile::WriteFrom(const char* record) {
  if (state_ != State::kOutput) return Set(FileStatus::NotOpenOutput());
  if (!out_error_.ok()) return Set(out_error_);
  const size_t rec = record_.size();
  const size_t need = rec + (organisation_ == Organisation::kLine ? 2 : 0);
  if (buf_size_ - end_ < need && !FlushBuffer().ok()) return Set(out_error_);
  std::memcpy(buf_.get() + end_, record, rec);
  end_ += rec;
  if (organisation_ == Organisation::kLine) {
    buf_[end_++] = '\r';
    buf_[end_++] = '\n';
  }
  return Set(FileStatus::Success());
}

FileStatus RecordFile::Flush() {
  if (state_ != State::kOutput) return Set(FileStatus::NotOpenOutput());
  return Set(FlushBuffer());
}

FileStatus RecordFile::Commit() {
  if (state_ != State::kOutput) return Set(FileStatus::NotOpenOutput());
  FileStatus s = FlushBuffer();
  if (s.ok()) {
    IoResult r = out_->Commit();
    if (!r.ok()) s = WriteFailureStatus(r);
  }
  if (!s.ok()) {
    out_error_ = s;
    return Set(s);
  }
  out_.reset();
  state_ = State::kCommitted;
  return Set(FileStatus::Success());
}

ReplaceStep RecordFile::failed_step() const {
  if (out_ == nullptr) return ReplaceStep::kNone;
  // A write held in the buffer fails at the flush: still a write.
  ReplaceStep step = out_->failed_step();
  return step == ReplaceStep::kNone && !out_error_.ok() ? ReplaceStep::kWrite
                                                        : step;
}

FileStatus RecordFile::Close() {
  switch (state_) {
    case State::kClosed:
      return Set(FileStatus::NotOpen());
    case State::kInput:
    case State::kInputEnded:
      in_.reset();
      ReleaseBuffer();
      state_ = State::kClosed;
      return Set(FileStatus::Success());
    case State::kCommitted:
      ReleaseBuffer();
      state_ = State::kClosed;
      return Set(FileStatus::Success());
    case State::kOutput:
      break;
  }
  // Not committed: whatever was written never reaches the real name.
  state_ = State::kClosed;
  FileStatus s = out_error_;
  out_.reset();
  ReleaseBuffer();
  return Set(s);
}

}  // namespace vqrvfy
