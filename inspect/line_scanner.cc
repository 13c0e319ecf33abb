#include "inspect/line_scanner.h"

#include <algorithm>
#include <cstring>

#include "inspect/printable.h"

namespace vqrvfy::inspect {
namespace {

constexpr char kEndOfFileMark = 0x1A;

void Clear(LineFacts* line) {
  line->length = 0;
  std::memset(line->head, ' ', kHeadSize);
  line->past_column = 0;
  line->past_size = 0;
  if (line->crs > 0) line->record_crs.reset();
  line->crs = line->first_cr = 0;
  line->unprintable = line->first_unprintable = 0;
  line->first_byte = 0;
}

}  // namespace

LineScanner::LineScanner(size_t record_length, LineSink* sink, KeepRecords keep)
    : record_length_(record_length), sink_(sink) {
  if (keep == KeepRecords::kYes) record_.reset(new char[record_length]);
  line_.record = record_.get();
  Clear(&line_);
}

void LineScanner::Feed(const char* p, size_t n) {
  while (n > 0) {
    const size_t taken = FeedLine(p, n);
    p += taken;
    n -= taken;
  }
}

size_t LineScanner::FeedLine(const char* p, size_t n) {
  const char* nl = static_cast<const char*>(std::memchr(p, '\n', n));
  if (nl == nullptr) {
    Add(p, n);
    return n;
  }
  const size_t len = size_t(nl - p);
  EndAtLf(p, len);
  return len + 1;
}

// More of a line whose end is still to come: all but its last two bytes
// are data for sure.
void LineScanner::Add(const char* p, size_t n) {
  if (pending_size_ + n <= 2) {
    std::memcpy(pending_ + pending_size_, p, n);
    pending_size_ += n;
    return;
  }
  if (n >= 2) {
    Consume(pending_, pending_size_);
    Consume(p, n - 2);
    std::memcpy(pending_, p + n - 2, 2);
  } else {
    Consume(pending_, 1);
    pending_[0] = pending_[1];
    pending_[1] = p[0];
  }
  pending_size_ = 2;
}

// The rest of a line, up to its LF.
void LineScanner::EndAtLf(const char* p, size_t n) {
  const char last = n > 0 ? p[n - 1] : pending_size_ > 0 ? pending_[pending_size_ - 1] : 0;
  const size_t cr = last == '\r' ? 1 : 0;
  if (n > 0) {
    Consume(pending_, pending_size_);
    Consume(p, n - cr);
  } else {
    Consume(pending_, pending_size_ - cr);
  }
  pending_size_ = 0;
  Emit(cr ? LineEnd::kCrLf : LineEnd::kLf);
}

// The pending bytes are the file's last ones, the last line's last.
void LineScanner::Finish() {
  if (pending_size_ > 0 && pending_[pending_size_ - 1] == kEndOfFileMark) {
    eof_mark_ = true;
    --pending_size_;
  }
  // The pending bytes are never fewer than two while the line is longer.
  if (pending_size_ == 0 && line_.length == 0) return;
  LineEnd end = LineEnd::kNone;
  if (pending_size_ > 0 && pending_[pending_size_ - 1] == '\r') {
    end = LineEnd::kCr;
    --pending_size_;
  }
  Consume(pending_, pending_size_);
  pending_size_ = 0;
  Emit(end);
}

void LineScanner::Consume(const char* p, size_t n) {
  if (n == 0) return;
  const uint64_t column = line_.length;
  if (column < kHeadSize) {
    std::memcpy(line_.head + column, p, std::min<uint64_t>(n, kHeadSize - column));
  }
  if (record_ && column < record_length_) {
    std::memcpy(record_.get() + column, p, std::min<uint64_t>(n, record_length_ - column));
  }
  if (column + n > record_length_) ConsumePast(p, n, column);
  if (!AllPrintable(p, n)) ScanBytes(p, n, column);
  line_.length += n;
}

// Bytes of which some lie past the record length; `column` is the first's
// (from 0).
void LineScanner::ConsumePast(const char* p, size_t n, uint64_t column) {
  const size_t skip = column < record_length_ ? size_t(record_length_ - column) : 0;
  p += skip;
  n -= skip;
  column += skip;
  if (line_.past_column == 0) {
    if (AllBlank(p, n)) return;
    size_t i = 0;
    while (p[i] == ' ') ++i;
    line_.past_column = column + i + 1;
    p += i;
    n -= i;
  }
  const size_t k = std::min(n, kFoundBytes - line_.past_size);
  std::memcpy(line_.past + line_.past_size, p, k);
  line_.past_size += k;
}

// The slow path, for pieces with a byte that is not printable.
void LineScanner::ScanBytes(const char* p, size_t n, uint64_t column) {
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == '\r') {
      if (line_.crs++ == 0) line_.first_cr = column + i + 1;
      if (column + i < std::min(record_length_, kRecordColumns)) {
        line_.record_crs.set(column + i);
      }
    } else if (!IsPrintable(c)) {
      if (line_.unprintable++ == 0) {
        line_.first_unprintable = column + i + 1;
        line_.first_byte = c;
      }
    }
  }
}

void LineScanner::Emit(LineEnd end) {
  if (record_ && line_.length < record_length_) PadRecord();
  ++line_.number;
  line_.end = end;
  sink_->Line(line_);
  Clear(&line_);
}

// Out of line, so that Emit stays small enough to be inlined where no
// records are kept (inspect).
void LineScanner::PadRecord() {
  std::memset(record_.get() + line_.length, ' ', record_length_ - line_.length);
}

}  // namespace vqrvfy::inspect
