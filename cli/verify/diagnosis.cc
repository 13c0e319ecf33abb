/*
 * Explains a failed run in sentences for people and in matching JSON fields. Diagnose starts from
 * the failure's status and reason, reads the data file a second time when the failure concerns its
 * contents, and then looks for an obstacle in the work folder. DiagnoseCheck does the same for a
 * failed own check, looking first for a CR inside a record. The helpers in between append to one
 * Diagnosis, and the finished lines are copied into the JSON "text" array at the end, so lines
 * must be added before that.
 */
#include "cli/verify/diagnosis.h"

#include <unistd.h>

#include "layout/data_records.h"
#include "layout/digits.h"
#include "layout/field.h"
#include "layout/file_statuses.h"
#include "cli/verify/folder_access.h"
#include "inspect/describe.h"
#include "inspect/inspect.h"
#include "inspect/findings.h"
#include "cli/files/regular_file.h"

namespace vqrvfy::cli {
namespace {

using inspect::Analysis;
using inspect::Reason;

std::string Grouped(uint64_t n) { return GroupedNumber(n); }

// "header, 149 data records, trailer": what RecordCount is made of.
std::string MadeOf(uint64_t headers, uint64_t data, uint64_t trailers) {
  // Just a count of 1 takes the singular; 0 reads "0 headers".
  auto part = [](uint64_t n, const char* one, const char* many) {
    return n == 1 ? std::string(one) : Grouped(n) + " " + many;
  };
  return part(headers, "header", "headers") + ", " +
         part(data, "1 data record", "data records") + ", " +
         part(trailers, "trailer", "trailers");
}

// A count field as a number where it is one ("302"), else as it stands.
std::string Count(const std::string& field) {
  uint64_t n = 0;
  return ParseDigits(field, &n) ? Grouped(n) : "\"" + field + "\"";
}

// The counts of a run that read the file to its end.
struct Counts {
  uint64_t records, headers, trailers, data;
};

// Splits the records into headers, trailers and data. An inserted header or generated trailer is
// added to the totals found in the file, because the record count includes it. Data is what
// remains: 151 records with no header in the file, one inserted and one trailer give 1 header, 1
// trailer and 149 data records. The subtraction stops at 0, as the unsigned value would otherwise
// wrap to a huge number.
Counts CountsOf(const Analysis& a) {
  Counts c{a.prediction.record_count, a.structure.header_total, a.structure.trailer_total, 0};
  if (a.prediction.header_inserted) ++c.headers;
  if (a.prediction.trailer_generated) ++c.trailers;
  uint64_t marked = c.headers + c.trailers;
  c.data = c.records > marked ? c.records - marked : 0;
  return c;
}

// The trailers' count against the records: which way, and by how much.
std::string Gap(const std::string& stated, uint64_t records) {
  uint64_t s = 0;
  if (!ParseDigits(stated, &s)) {
    return "the count \"" + stated + "\" is not a number, so it never matches";
  }
  if (s > records) {
    return Grouped(s - records) + (s - records == 1 ? " line is" : " lines are") +
           " missing or the trailer is wrong";
  }
  return Grouped(records - s) + (records - s == 1 ? " record more" : " records more") +
         " than the trailer states: lines were added or the trailer is wrong";
}

// A result file without a single trailer: most likely a transfer file
// given with --result, which its lines' length tells.
void NoResultTrailer(const Analysis& a, Diagnosis* d) {
  // The offset counts from 0 and the column shown from 1, hence the + 1.
  d->lines.push_back("no trailer was found: no line has the type 'T' at column " +
                     Grouped(result_record::kType.offset + 1) + ", where a result file's "
                     "trailers carry it");
  d->json["trailers_found"] = 0;
  const inspect::Shape& shape = a.shape;
  // Longest and shortest both at the transfer length mean that every line has it. An empty file
  // has no lines to judge by, so it gets no such hint.
  if (shape.lines > 0 && shape.longest.length == transfer_record::kLength &&
      shape.shortest.length == transfer_record::kLength) {
    d->lines.push_back("every line is " + Grouped(transfer_record::kLength) +
                       " characters long, as a transfer file's records are (a result "
                       "record has " + Grouped(result_record::kLength) +
                       "): verify it as a transfer file, without --result");
    d->json["looks_like"] = "transfer";
  }
}

void CountsDiffer(const Analysis& a, bool result_file, Diagnosis* d) {
  const Counts c = CountsOf(a);
  const inspect::Trailer& t = a.structure.last_trailer;
  // The figure that was compared, which can differ from the one written in the trailer: with an
  // inserted header the sentence shows both, and the gap and "trailer_states" go by this one.
  const std::string& compared = a.prediction.trailer_record_count;
  std::string head = result_file
      ? "the trailers state " + Count(compared) + " records in all; "
      : "trailer at line " + Grouped(t.line) + " states " + Count(t.stated) + " records" +
            (a.prediction.header_inserted ? " (" + Count(compared) + " with the inserted header)"
                                          : "") +
            "; ";
  d->lines.push_back(head + Grouped(c.records) + " records were " +
                     (result_file ? "counted" : "written") + " (" +
                     MadeOf(c.headers, c.data, c.trailers) + "): " + Gap(compared, c.records));
  d->json["trailer_line"] = t.line;
  d->json["trailer_states"] = JsonText(compared);
  d->json["records"] = c.records;
  d->json["headers"] = c.headers;
  d->json["data_records"] = c.data;
  d->json["trailers"] = c.trailers;
  const inspect::Structure& s = a.structure;
  if (result_file && s.trailer_total == 0) NoResultTrailer(a, d);
  // A line of 0 stands for no trailer, and then nothing can follow one. Result files are left out,
  // since their trailers are summed and the last one does not speak for the file.
  if (!result_file && s.last_trailer.line > 0 && s.records_after_last_trailer > 0) {
    // Inspect points at them; so does the Why.
    const uint64_t from = s.last_trailer.line + 1;
    const bool one = s.records_after_last_trailer == 1;
    d->lines.push_back(Grouped(s.records_after_last_trailer) +
                       (one ? " record follows" : " records follow") +
                       " the last trailer, from line " + Grouped(from) +
                       (one ? ": the module counts it, but the trailer above it does not; "
                            : ": the module counts them, but the trailer above them does "
                              "not; ") +
                       "move the trailer to the end of the file, or remove " +
                       (one ? "that line" : "those lines"));
    d->json["records_after_trailer"] = s.records_after_last_trailer;
    d->json["first_after_trailer"] = from;
  }
}

// The record that could not be read: its line's problem in inspect's words.
void Unreadable(const Analysis& a, Diagnosis* d) {
  const uint64_t line = a.prediction.stopped_at_line;
  for (const auto& list : a.findings) {
    for (const inspect::Finding& p : list) {
      if (p.line != line || (p.kind != inspect::FindingKind::kDataPastRecord &&
                             p.kind != inspect::FindingKind::kCutLastLine)) {
        continue;
      }
      d->lines.push_back("line " + Grouped(line) + " is " + Grouped(p.length) +
                         " characters long; records are " + Grouped(a.record_length) +
                         ": " + inspect::Describe(p, a.record_length));
      d->json["line"] = line;
      // A column of 0 means the finding has none, so the key is left out.
      if (p.column != 0) d->json["column"] = p.column;
      d->json["line_length"] = p.length;
      d->json["record_length"] = a.record_length;
      return;
    }
  }
  d->lines.push_back(inspect::DescribeReason(a.prediction));
}

void FromTheFile(const Analysis& a, bool result_file, Diagnosis* d) {
  switch (a.prediction.reason) {
    case Reason::kCountsDiffer: CountsDiffer(a, result_file, d); break;
    case Reason::kUnreadable: Unreadable(a, d); break;
    case Reason::kEmpty:
      // The empty reason also occurs for a file that holds bytes but gave no record; its first
      // line is then explained like an unreadable one.
      if (a.shape.bytes == 0) {
        d->lines.push_back("the file is empty (0 bytes)");
      } else {
        Unreadable(a, d);
      }
      break;
    default:
      // Other reasons add a line just when the predicted result is 'E', so a second reading that
      // finds no error stays silent.
      if (a.prediction.result_code == 'E') {
        d->lines.push_back(inspect::DescribeReason(a.prediction));
      }
  }
}

// Whether the run's failure is the data file's own: its open, its records
// or its counts, which a second reading of the file explains.
bool AboutTheData(int32_t failure) {
  // Failures outside this list skip the second reading, which can take long on a large file and
  // would not explain them.
  switch (failure) {
    case VQRVFY_FAILURE_DATA_FILE_OPEN_FAILED:
    case VQRVFY_FAILURE_DATA_FILE_EMPTY:
    case VQRVFY_FAILURE_DATA_FILE_READ_FAILED:
    case VQRVFY_FAILURE_TOO_MANY_RECORDS:
    case VQRVFY_FAILURE_TRAILER_COUNT_TOO_LARGE:
    case VQRVFY_FAILURE_COUNTS_DIFFER:
      return true;
    default:
      return false;
  }
}

// A text field of the failure: its bytes up to the NUL.
template <size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(TextOf(field, N));
}

// Opens and inspects the file anew. The error is set on both paths, from the open or from the
// reading, and is empty on success. Callers must test it before using the analysis, which is blank
// after a failed open and may be incomplete after a failed read.
Analysis Read(const std::string& path, bool result_file, std::string* error) {
  int fd = -1;
  Analysis a;
  if (Error e = OpenRegularFile(path, &fd)) {
    *error = *e;
    return a;
  }
  // The source reads through this descriptor, so it is closed after Inspect has returned.
  inspect::FdSource source(fd);
  a = inspect::Inspect(source, result_file ? inspect::FileKind::kResult
                                           : inspect::FileKind::kTransfer);
  ::close(fd);
  *error = a.read_error;
  return a;
}

}  // namespace

// Picks one cause, the most useful first: a CR inside a record of the data file, which the
// operator can mend there, then the first problem the check noted, then the upload file being
// unreadable. One line is added in each case.
Diagnosis DiagnoseCheck(const std::string& data_path, const StagedCheck& check) {
  Diagnosis d;
  d.json = Json::object();
  d.json["own_check_failed"] = true;
  std::string error;
  Analysis a = Read(data_path, false, &error);
  const auto& crs = a.findings[inspect::IndexOf(inspect::FindingKind::kCrInRecord)];
  // If the data file cannot be read, its findings are not relied on and the check's own problems
  // speak instead.
  if (error.empty() && !crs.empty()) {
    const inspect::Finding& p = crs.front();
    d.lines.push_back("line " + Grouped(p.line) + " of the data file has a CR at column " +
                      Grouped(p.column) + " inside its record: the module copies it into "
                      "the upload file, whose line breaks there; replace it in the data "
                      "file (a blank, or the character meant) and verify again");
    d.json["line"] = p.line;
    d.json["column"] = p.column;
  } else if (!check.problems.empty()) {
    d.lines.push_back("the own check found: " + check.problems.front());
  } else {
    d.lines.push_back("the own check could not read the upload file");
  }
  d.json["text"] = Json::array();
  for (const std::string& l : d.lines) d.json["text"].push_back(JsonText(l));
  return d;
}

Diagnosis Diagnose(const std::string& data_path, bool result_file,
                   const VqrvfyFailure& failure, const std::string& work_dir) {
  Diagnosis d;
  d.json = Json::object();
  // "00": no file operation failed, so no status to explain.
  const std::string code = Field(failure.status);
  // Without words for the status, neither the line nor its two JSON fields appear.
  const std::string means(code == "00" ? "" : FileStatusWords(code));
  if (!means.empty()) {
    d.lines.push_back("Return Code " + code + ": " + means);
    d.json["return_code"] = code;
    d.json["return_code_means"] = means;
  }
  const std::string reason = Field(failure.reason);
  if (!reason.empty()) {
    d.lines.push_back("the system said: " + reason);
    d.json["system_said"] = JsonText(reason);
  }
  if (AboutTheData(failure.failure)) {
    std::string error;
    Analysis a = Read(data_path, result_file, &error);
    // A failed second reading is reported under "system_says", apart from the run's own
    // "system_said", so both can stand side by side.
    if (!error.empty()) {
      d.lines.push_back("the system says: " + error);
      d.json["system_says"] = JsonText(error);
    } else {
      FromTheFile(a, result_file, &d);
    }
  }
  // What stops a run in the folder, from the system's answer alone.
  if (auto o = RunObstacle(work_dir, !result_file)) {
    d.lines.push_back(o->text);
    d.json["blocked_path"] = JsonText(o->path);
    d.json["blocked_owner"] = JsonText(o->owner);
    d.json["blocked_mode"] = o->mode;
    d.json["user"] = JsonText(o->user);
  }
  // With nothing to explain, the JSON becomes null rather than an empty object and the lines stay
  // empty.
  if (d.lines.empty()) {
    d.json = nullptr;
    return d;
  }
  d.json["text"] = Json::array();
  for (const std::string& l : d.lines) d.json["text"].push_back(JsonText(l));
  return d;
}

}  // namespace vqrvfy::cli
