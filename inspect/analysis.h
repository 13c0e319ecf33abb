// What `vqrvfy inspect` finds in a data file: its shape, its structure as
// the module reads it, every finding with its line, and what a verification
// of it would end in. Filled by Inspect() (inspect/inspect.h) in one
// pass; everything is bounded: lists keep their first entries, counts are
// exact.
#ifndef VQRVFY_INSPECT_ANALYSIS_H_
#define VQRVFY_INSPECT_ANALYSIS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vqrvfy::inspect {

// A transfer file (records of 248 characters) or a result file (300).
enum class FileKind { kTransfer, kResult };

// Lists of lines and findings keep this many entries each; their counts
// go on.
constexpr size_t kKeptPerList = 1000;

// Line numbers and columns count from 1.
struct LineLength {
  uint64_t length = 0;
  uint64_t line = 0;  // 0: no line at all
};

struct Shape {
  uint64_t bytes = 0;
  uint64_t lines = 0;
  // Lines the reader can take as a record (the others end a verification).
  uint64_t readable_lines = 0;
  uint64_t crlf = 0;  // lines ended by CR LF
  uint64_t lf = 0;    // by LF alone
  // CRs with no LF after them: the reader does not end a line there.
  uint64_t cr_only = 0;
  bool last_line_unended = false;  // the file ends without a line end
  bool eof_mark = false;           // a final 0x1A, which the reader drops
  LineLength longest, shortest;    // the first of each length
};

struct Trailer {
  uint64_t line = 0;
  std::string stated;  // the count field's 8 characters, as in the file
  bool digits = false;
  // Whether the verification takes this trailer: false when it stops
  // before (or at) it, and then the next two are 0 and "".
  bool taken = false;
  // RecordCount when it is read (an inserted header included), and
  // TrailerRecordCount after it: what the run compares with RecordCount
  // at the end if no other trailer follows (a transfer file's count is
  // raised by one when a header was inserted; a result file's counts are
  // summed).
  uint64_t records = 0;
  std::string compared;
};

struct Structure {
  uint64_t header_total = 0;
  std::vector<uint64_t> header_lines;  // the first kKeptPerList
  uint64_t trailer_total = 0;
  std::vector<Trailer> trailers;       // the first kKeptPerList
  Trailer last_trailer;                // line 0: none
  uint64_t records_after_last_trailer = 0;
};

// Errors end a verification; warnings change what it ends in or point at
// a damaged file; notes are harmless.
enum class Severity { kError, kWarning, kNote };

enum class FindingKind {
  kDataPastRecord,      // a long line with more than blanks past the record
  kCutLastLine,         // no line end and shorter than a record
  kCrInRecord,          // a CR the module copies into the upload file
  kCrOnlyLineEnd,       // CRs inside a line: lines the reader runs together
  kNotPrintable,        // bytes outside printable ASCII
  kTrailerCountNotDigits,
  kHeaderNotFirst,
  kRecordsAfterTrailer,
  kBlanksPastRecord,    // a long line whose excess is blanks: cut harmlessly
  kShortLine,           // padded with blanks by the reader
};
constexpr size_t kFindingKinds = 10;

struct Finding {
  FindingKind kind;
  uint64_t line = 0;
  uint64_t column = 0;  // 0: the whole line
  uint64_t length = 0;  // the line's
  // How many of the kind the line holds (bytes, CRs), or the records after
  // the last trailer.
  uint64_t count = 0;
  unsigned char byte = 0;  // the first byte not printable
  std::string found;       // bytes from the file, at most kFoundBytes
};
constexpr size_t kFoundBytes = 16;

// What the run ends in, and why.
enum class Reason {
  kVerified,          // transfer: 'U'
  kCounted,           // result: ' '
  kEmpty,             // the first record could not be read
  kUnreadable,        // a later record could not be read
  kTooManyRecords,
  kTrailerCountTooLarge,
  kCountsDiffer,
};

struct Prediction {
  bool header_inserted = false;
  bool trailer_generated = false;
  char result_code = 'E';  // 'U', ' ' or 'E'
  Reason reason = Reason::kEmpty;
  bool dialog = false;  // an error dialog shows `message`
  // ErrorMessage as written, up to its last character; ends with a NUL
  // where the module writes one.
  std::string message;
  uint64_t record_count = 0;       // RecordCount at the end
  std::string trailer_record_count = "00000000";  // TrailerRecordCount
  uint64_t stopped_at_line = 0;    // the record that ended the reading
  std::string status;              // its read status ("10", "04"), if any
  // After 'U' on a transfer file: whether the command's own check of the
  // upload file passes. It refuses a line that breaks inside a record: the
  // first CR the module copies there is at check_line, check_column.
  bool check_passes = true;
  uint64_t check_line = 0, check_column = 0;
};

struct Analysis {
  FileKind kind = FileKind::kTransfer;
  size_t record_length = 0;
  Shape shape;
  Structure structure;
  std::array<std::vector<Finding>, kFindingKinds> findings;  // first kKeptPerList
  std::array<uint64_t, kFindingKinds> totals{};              // exact
  uint64_t not_printable_bytes = 0;
  Prediction prediction;
  // Set when the file could not be read to its end: the rest is partial
  // and the prediction void.
  std::string read_error;
};

}  // namespace vqrvfy::inspect

#endif  // VQRVFY_INSPECT_ANALYSIS_H_
