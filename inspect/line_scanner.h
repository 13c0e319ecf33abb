// Splits a data file into lines as the module's record reader does, in
// pieces of any size, and tells a sink what each line holds. Only the
// current line's facts are kept, and, when asked for, its record (the
// first record-length bytes): memory stays the same whatever the length of
// a line or of the file.
//
// The reader's rules: LF ends a line and a CR right before it is part of
// the line end; a final 0x1A is an end-of-file mark, not data; a last line
// without line end loses one final CR. A line shorter than a record is
// filled with blanks; what lies past the record is not the record's.
#ifndef VQRVFY_INSPECT_LINE_SCANNER_H_
#define VQRVFY_INSPECT_LINE_SCANNER_H_

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "inspect/analysis.h"

namespace vqrvfy::inspect {

// The record's first characters, blank-padded: enough for the record type
// and the trailer count of either kind of file.
constexpr size_t kHeadSize = 32;

// Columns of the longest record, for the CRs inside it.
constexpr size_t kRecordColumns = 300;

// kCr: the file ends in a CR without LF (the reader drops it); kNone: it
// ends without any.
enum class LineEnd { kCrLf, kLf, kCr, kNone };

struct LineFacts {
  uint64_t number = 0;
  uint64_t length = 0;  // without the line end
  LineEnd end = LineEnd::kNone;
  char head[kHeadSize];
  // The first byte past the record length that is not a blank (0: none),
  // and the bytes from there.
  uint64_t past_column = 0;
  char past[kFoundBytes];
  size_t past_size = 0;
  // CRs inside the line, and the first; the columns (from 0) of those
  // inside the record.
  uint64_t crs = 0, first_cr = 0;
  std::bitset<kRecordColumns> record_crs;
  // Other bytes that are not printable, and the first.
  uint64_t unprintable = 0, first_unprintable = 0;
  unsigned char first_byte = 0;
  // The record as the reader takes it from the line: its first
  // record-length bytes, blank-padded. Only where the scanner keeps
  // records (nullptr otherwise); valid until the scanner is fed again.
  const char* record = nullptr;
};

// Whether the scanner hands each line's record to the sink as well.
enum class KeepRecords { kNo, kYes };

class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void Line(const LineFacts& line) = 0;
};

class LineScanner {
 public:
  LineScanner(size_t record_length, LineSink* sink, KeepRecords keep = KeepRecords::kNo);
  // The next bytes of the file.
  void Feed(const char* p, size_t n);
  // The next bytes of the file up to and including the first LF, all of
  // them when none: how many were taken. For a caller that wants one line
  // at a time.
  size_t FeedLine(const char* p, size_t n);
  // The end of the file: reports the last line if it has no line end.
  void Finish();
  bool eof_mark() const { return eof_mark_; }

 private:
  void Add(const char* p, size_t n);
  void EndAtLf(const char* p, size_t n);
  void Consume(const char* p, size_t n);
  void ConsumePast(const char* p, size_t n, uint64_t column);
  void ScanBytes(const char* p, size_t n, uint64_t column);
  void Emit(LineEnd end);
  [[gnu::noinline]] void PadRecord();

  size_t record_length_;
  LineSink* sink_;
  std::unique_ptr<char[]> record_;  // the current line's, when kept
  LineFacts line_;
  // The line's last bytes (at most two) wait until it is known whether
  // they are a line end or an end-of-file mark.
  char pending_[2];
  size_t pending_size_ = 0;
  bool eof_mark_ = false;
};

}  // namespace vqrvfy::inspect

#endif  // VQRVFY_INSPECT_LINE_SCANNER_H_
