/*
 * Gathers what a file holds and how its verification would end. Feed() passes bytes to the
 * scanner, which hands each line back to Line(); that measures it, adds its findings, gives the
 * record to the model and then notes headers and trailers. Finish() has to follow the last Feed().
 * The results collect in a_, which Finish() or Abandon() moves out, so an Inspector serves one
 * file.
 */
#include "inspect/inspector.h"

#include <span>
#include <string_view>

#include "layout/data_records.h"
#include "inspect/findings.h"

namespace vqrvfy::inspect {
namespace {

// Line() takes the count straight from line.head without a bounds check, so the field must lie
// within the bytes kept there.
constexpr bool kFieldsInHead = transfer_record::kTrailerCount.end() <= kHeadSize &&
                               result_record::kTrailerCount.end() <= kHeadSize;
static_assert(kFieldsInHead, "the scanner keeps the type and the count");

static_assert(transfer_record::kLength <= kRecordColumns &&
              result_record::kLength <= kRecordColumns);

// The first column (from 0) of a transfer record holding a CR that the
// module copies into the upload file: one outside the fields it stamps.
// npos when there is none.
size_t KeptCr(const LineFacts& line) {
  namespace tr = transfer_record;
  const char type = line.head[tr::kType.offset];
  // A type other than H or T counts as data.
  std::span<const Field> stamped = type == 'H'   ? std::span<const Field>(tr::kHeaderStamped)
                                   : type == 'T' ? std::span<const Field>(tr::kTrailerStamped)
                                                 : std::span<const Field>(tr::kDataStamped);
  for (size_t column = 0; column < tr::kLength; ++column) {
    if (!line.record_crs.test(column)) continue;
    bool overwritten = false;
    for (const Field& f : stamped) {
      // A field covers the columns from offset up to, but not including, end(). A CR there is
      // overwritten and never reaches the upload file.
      overwritten = overwritten || (column >= f.offset && column < f.end());
    }
    if (!overwritten) return column;
  }
  return std::string_view::npos;
}

size_t RecordLength(FileKind kind) {
  return kind == FileKind::kTransfer ? transfer_record::kLength : result_record::kLength;
}

}  // namespace

// The scanner gets `this` before the body has filled a_, so it must not call Line() before the
// first Feed().
Inspector::Inspector(FileKind kind)
    : type_at_(kind == FileKind::kTransfer ? transfer_record::kType.offset
                                           : result_record::kType.offset),
      count_at_(kind == FileKind::kTransfer ? transfer_record::kTrailerCount.offset
                                            : result_record::kTrailerCount.offset),
      scanner_(RecordLength(kind), this),
      model_(kind == FileKind::kTransfer ? MakeTransferModel() : MakeResultModel()) {
  a_.kind = kind;
  a_.record_length = RecordLength(kind);
}

void Inspector::Feed(const char* p, size_t n) {
  a_.shape.bytes += n;
  scanner_.Feed(p, n);
}

Analysis Inspector::Finish() {
  // A last line without a line end reaches Line() only here, so this comes before the structure is
  // read and the model is ended.
  scanner_.Finish();
  a_.shape.eof_mark = scanner_.eof_mark();
  const Structure& s = a_.structure;
  // Only now is it certain which trailer was the last. The finding points at the line after it,
  // the first of the extra records.
  if (s.last_trailer.line > 0 && s.records_after_last_trailer > 0) {
    Finding* p = AddFinding(&a_, FindingKind::kRecordsAfterTrailer, s.last_trailer.line + 1);
    if (p) p->count = s.records_after_last_trailer;
  }
  a_.prediction = model_->End();
  Prediction& p = a_.prediction;
  const std::vector<Finding>& crs = a_.findings[IndexOf(FindingKind::kCrInRecord)];
  // A copied CR matters only if the upload file gets written, hence 'U'. Lines arrive in order, so
  // front() is the earliest, and a full list still holds it.
  if (p.result_code == 'U' && !crs.empty()) {
    p.check_passes = false;
    p.check_line = crs.front().line;
    p.check_column = crs.front().column;
  }
  return std::move(a_);
}

// Neither the scanner nor the model is finished, so the prediction keeps its initial values; shape
// and findings stay as far as they got.
Analysis Inspector::Abandon(const std::string& error) {
  a_.read_error = error;
  return std::move(a_);
}

void Inspector::Line(const LineFacts& line) {
  const bool readable = Readable(line);
  Measure(line, readable);
  DiagnoseLength(line);
  DiagnoseBytes(line);
  const char type = line.head[type_at_];
  const std::string_view count(line.head + count_at_, transfer_record::kTrailerCount.width);
  // The model must know this record before Place() runs, because PlaceTrailer() reads counts that
  // include the trailer itself.
  model_->Record(type, count, readable);
  Place(line.number, type, count);
}

// The reader refuses data past the record length, and a last line without
// line end that is shorter than a record.
bool Inspector::Readable(const LineFacts& line) const {
  // past_column is 0 when only blanks follow the record: 252 characters with four blanks at the
  // end can be read, 256 ending in "OVERFLOW" cannot.
  if (line.length > a_.record_length) return line.past_column == 0;
  return line.length == a_.record_length || line.end == LineEnd::kCrLf ||
         line.end == LineEnd::kLf;
}

void Inspector::Measure(const LineFacts& line, bool readable) {
  Shape& s = a_.shape;
  ++s.lines;
  if (readable) ++s.readable_lines;
  switch (line.end) {
    case LineEnd::kCrLf: ++s.crlf; break;
    case LineEnd::kLf: ++s.lf; break;
    case LineEnd::kCr: ++s.cr_only; s.last_line_unended = true; break;
    case LineEnd::kNone: s.last_line_unended = true; break;
  }
  // CRs within the line, on top of one that ended it: three records with CR-only ends give 2 here
  // and 1 above.
  s.cr_only += line.crs;
  if (s.longest.line == 0 || line.length > s.longest.length) s.longest = {line.length, line.number};
  if (s.shortest.line == 0 || line.length < s.shortest.length) {
    s.shortest = {line.length, line.number};
  }
}

void Inspector::DiagnoseLength(const LineFacts& line) {
  const size_t rec = a_.record_length;
  Finding* p = nullptr;
  if (line.length > rec && line.past_column > 0) {
    p = AddFinding(&a_, FindingKind::kDataPastRecord, line.number);
    if (p) {
      p->column = line.past_column;
      p->found.assign(line.past, line.past_size);
    }
  } else if (line.length > rec) {
    p = AddFinding(&a_, FindingKind::kBlanksPastRecord, line.number);
    if (p) p->count = line.length - rec;
  } else if (line.length < rec) {
    const bool ended = line.end == LineEnd::kCrLf || line.end == LineEnd::kLf;
    p = AddFinding(&a_, ended ? FindingKind::kShortLine : FindingKind::kCutLastLine,
                   line.number);
  }
  // p is null for a line of exactly one record and when the kind's list is full.
  if (p) p->length = line.length;
}

void Inspector::DiagnoseBytes(const LineFacts& line) {
  // KeptCr() knows the transfer layout only, so CRs in a result file fall to the second branch. A
  // line gets one of the two CR findings, never both.
  const size_t kept = line.crs > 0 && a_.kind == FileKind::kTransfer
                          ? KeptCr(line) : std::string_view::npos;
  if (kept != std::string_view::npos) {
    if (Finding* p = AddFinding(&a_, FindingKind::kCrInRecord, line.number)) {
      p->column = kept + 1;
      p->count = line.crs;
      p->length = line.length;
    }
  } else if (line.crs > 0) {
    if (Finding* p = AddFinding(&a_, FindingKind::kCrOnlyLineEnd, line.number)) {
      p->column = line.first_cr;
      p->count = line.crs;
      p->length = line.length;
    }
  }
  if (line.unprintable > 0) {
    // Counts bytes, where the kind's total counts lines: two such bytes in one line add 2 here and
    // 1 there.
    a_.not_printable_bytes += line.unprintable;
    if (Finding* p = AddFinding(&a_, FindingKind::kNotPrintable, line.number)) {
      p->column = line.first_unprintable;
      p->count = line.unprintable;
      p->byte = line.first_byte;
      p->length = line.length;
    }
  }
}

// Headers and trailers wherever they are; for a trailer, what the run
// (already told of it) makes of it.
void Inspector::Place(uint64_t line, char type, std::string_view count) {
  Structure& s = a_.structure;
  if (type == 'T') return PlaceTrailer(line, count);
  // Starts after the first trailer and is set back to 0 by each later one, so the end of the file
  // leaves the records after the last.
  if (s.trailer_total > 0) ++s.records_after_last_trailer;
  if (type != 'H') return;
  ++s.header_total;
  if (s.header_lines.size() < kKeptPerList) s.header_lines.push_back(line);
  if (line > 1) AddFinding(&a_, FindingKind::kHeaderNotFirst, line);
}

void Inspector::PlaceTrailer(uint64_t line, std::string_view count) {
  Structure& s = a_.structure;
  Trailer t;
  t.line = line;
  t.stated = std::string(count);
  t.digits = AllDigits(count);
  t.taken = model_->reading();
  // Once the run has stopped, the model's counts belong to earlier records, so t keeps its
  // defaults.
  if (t.taken) {
    t.records = model_->record_count();
    t.compared = model_->trailer_record_count();
  }
  ++s.trailer_total;
  if (s.trailers.size() < kKeptPerList) s.trailers.push_back(t);
  // Kept apart from the capped list, because Finish() needs the last trailer even when that list
  // is full.
  s.last_trailer = t;
  s.records_after_last_trailer = 0;
  if (t.digits) return;
  if (Finding* p = AddFinding(&a_, FindingKind::kTrailerCountNotDigits, line)) {
    // Offsets count from 0 and columns from 1: offset 14 is reported as column 15.
    p->column = count_at_ + 1;
    p->found = t.stated;
  }
}

}  // namespace vqrvfy::inspect
