#include "tools/staged_check.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string_view>

#include "layout/data_records.h"
#include "layout/digits.h"
#include "layout/fein_record.h"
#include "tools/regular_file.h"
#include "tools/sha256.h"

namespace vqrvfy::cli {
namespace {

namespace tr = transfer_record;
using Record = std::array<char, tr::kLength>;

constexpr size_t kType = tr::kType.offset;
constexpr char kHeaderType = 'H';
constexpr char kTrailerType = 'T';
constexpr size_t kMaxProblems = 20;
constexpr size_t kReadBuffer = 1 << 20;  // few, large reads

// Where the module stamps a provider field in a record, and the settings
// field it copies there.
struct Stamp {
  Field to, from;
  const char* what;
};
constexpr Stamp kHeaderStamps[] = {
    {tr::kHeaderFein, settings::kProviderFein, "FEIN"},
    {tr::kHeaderSuffix, settings::kFeinSuffix, "FEIN suffix"},
    {tr::kHeaderFtpId, settings::kProviderFtpId, "FTP ID"},
    {tr::kHeaderCode, settings::kHeaderCode, "header code"},
    {tr::kHeaderText1, settings::kHeaderText1, "header text 1"},
    {tr::kHeaderText2, settings::kHeaderText2, "header text 2"}};
constexpr Stamp kTrailerStamps[] = {
    {tr::kTrailerFein, settings::kProviderFein, "FEIN"},
    {tr::kTrailerSuffix, settings::kFeinSuffix, "FEIN suffix"},
    {tr::kTrailerFtpId, settings::kProviderFtpId, "FTP ID"},
    {tr::kTrailerCode, settings::kHeaderCode, "header code"},
    {tr::kTrailerText1, settings::kHeaderText1, "header text 1"},
    {tr::kTrailerText2, settings::kHeaderText2, "header text 2"}};
constexpr Stamp kDataStamps[] = {
    {tr::kDataFein, settings::kProviderFein, "FEIN"},
    {tr::kDataFtpId, settings::kProviderFtpId, "FTP ID"}};

// A kind of record as the module writes it: the fields it stamps, and
// whether it carries a record count of its own.
struct Kind {
  std::span<const Stamp> stamps;
  bool counted;
};
constexpr Kind kHeader{kHeaderStamps, false};
constexpr Kind kTrailer{kTrailerStamps, true};
constexpr Kind kData{kDataStamps, false};

template <size_t N>
std::string_view FieldOf(const std::array<char, N>& bytes, Field f) {
  return {bytes.data() + f.offset, f.width};
}

std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// A count as a record count field shows it: at least its width in digits,
// with leading zeros, never cut.
std::string CountText(uint64_t count) {
  std::string digits = std::to_string(count);
  if (digits.size() >= kRecordCountWidth) return digits;
  return std::string(kRecordCountWidth - digits.size(), '0') + digits;
}

Record Blank(char type) {
  Record r;
  r.fill(' ');
  r[kType] = type;
  return r;
}

// Opens `path` for reading through a buffer of `buffer` bytes; a name that
// is not a regular file (a FIFO, a device) gives a failed stream.
std::unique_ptr<std::istream> OpenLarge(const std::string& path, size_t buffer) {
  int fd = -1;
  if (OpenRegularFile(path, &fd)) fd = -1;
  return std::make_unique<RegularFileStream>(fd, buffer);
}

// The input as the module reads it: lines ending in LF or CR LF, shorter
// lines filled with blanks, characters past the record's length dropped.
class InputReader {
 public:
  explicit InputReader(const std::string& path) : in_(OpenLarge(path, kReadBuffer)) {}
  bool Next(Record* r) {
    if (!std::getline(*in_, line_)) return false;
    // A 0x1A as the file's very last byte is the old end-of-file mark.
    if (in_->eof() && !line_.empty() && line_.back() == '\x1a') {
      line_.pop_back();
      if (line_.empty()) return false;
    }
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    r->fill(' ');
    line_.copy(r->data(), std::min(line_.size(), tr::kLength));
    return true;
  }

 private:
  std::unique_ptr<std::istream> in_;
  std::string line_;
};

// Keeps the problems found, the first kMaxProblems of them in full.
class Problems {
 public:
  explicit Problems(StagedCheck* out) : out_(out) {}
  void Add(std::string text) {
    if (out_->problems.size() < kMaxProblems) out_->problems.push_back(std::move(text));
    else ++dropped_;
  }
  void Summarize() {
    if (dropped_ == 0) return;
    out_->problems.push_back("... and " + std::to_string(dropped_) +
                             " more differences");
  }

 private:
  StagedCheck* out_;
  size_t dropped_ = 0;
};

// Compares record `n` of the staged file with `want`, the record it must
// be: the provider's fields where `kind` has them stamped, want's
// characters everywhere else (but a trailer's count, checked on its own).
class RecordCompare {
 public:
  RecordCompare(const SettingsRecord& settings, Problems* problems)
      : settings_(settings), problems_(problems) {}

  void Compare(uint64_t n, const char* name, const Record& found,
               const Record& want, const Kind& kind, bool from_input) {
    Stamps(n, name, found, kind);
    Rest(n, name, found, want, kind, from_input);
  }

 private:
  void Stamps(uint64_t n, const char* name, const Record& r, const Kind& kind) {
    for (const Stamp& s : kind.stamps) {
      std::string_view found = FieldOf(r, s.to);
      std::string_view want = FieldOf(settings_, s.from);
      if (found == want) continue;
      problems_->Add("record " + std::to_string(n) + " (" + name + "): " + s.what +
                     " at offset " + std::to_string(s.to.offset) + " is " +
                     Quoted(found) + ", expected " + Quoted(want) +
                     " from the settings and the FEIN table");
    }
  }

  void Rest(uint64_t n, const char* name, const Record& found, const Record& want,
            const Kind& kind, bool from_input) {
    // Most records match: compare the whole record at once, with the
    // stamped fields taken from `found`.
    Record expected = want;
    auto keep = [&](Field f) {
      std::copy_n(found.data() + f.offset, f.width, expected.data() + f.offset);
    };
    for (const Stamp& s : kind.stamps) keep(s.to);
    if (kind.counted) keep(tr::kTrailerCount);
    if (found == expected) return;
    size_t at = 0;
    while (found[at] == expected[at]) ++at;
    problems_->Add("record " + std::to_string(n) + " (" + name + ") at offset " +
                   std::to_string(at) + " holds " + Quoted({&found[at], 1}) +
                   ", expected " + Quoted({&want[at], 1}) +
                   (from_input ? " as in the input" : ""));
  }

  const SettingsRecord& settings_;
  Problems* problems_;
};

// The staged file line by line, against the input read alongside.
class StagedWalk {
 public:
  StagedWalk(const std::string& input_path, const SettingsRecord& settings,
             StagedCheck* out, Problems* problems)
      : out_(out), problems_(problems), compare_(settings, problems),
        input_(input_path) {
    have_in_ = input_.Next(&in_);
    out_->header_inserted = !have_in_ || in_[kType] != kHeaderType;
  }

  // One line of `got` bytes (at most tr::kBytesInFile); false when it is
  // cut short, which ends the file.
  bool Line(const char* line, size_t got) {
    uint64_t n = ++out_->records;
    if (got < tr::kBytesInFile) {
      problems_->Add("the file ends in a line of " + std::to_string(got) +
                     " bytes; every line is " + std::to_string(tr::kLength) +
                     " characters and CR LF");
      return false;
    }
    LineEnds(n, line);
    Record r;
    std::copy_n(line, tr::kLength, r.begin());
    if (r[kType] == kTrailerType) {
      last_trailer_line_ = n;
      out_->trailer_count = FieldOf(r, tr::kTrailerCount);
    }
    OneRecord(n, r);
    return true;
  }

  // After the last line: what is missing, and the last trailer's count.
  void End() {
    if (have_in_) {
      problems_->Add("the staged file ends after " + std::to_string(out_->records) +
                     " records, before the input does");
    } else if (!input_trailer_ && !out_->trailer_generated && out_->records > 0) {
      problems_->Add("the input has no trailer and none was generated");
    }
    if (last_trailer_line_ == 0) {
      problems_->Add("the staged file has no trailer");
    } else if (out_->trailer_count != CountText(out_->records)) {
      problems_->Add("the last trailer (record " + std::to_string(last_trailer_line_) +
                     ") counts " + Quoted(out_->trailer_count) +
                     " records; the file holds " + std::to_string(out_->records));
    }
  }

 private:
  void LineEnds(uint64_t n, const char* line) {
    const std::string length = std::to_string(tr::kLength);
    if (line[tr::kLength] != '\r' || line[tr::kLength + 1] != '\n') {
      problems_->Add("line " + std::to_string(n) + " does not end in CR LF after " +
                     length + " characters");
    }
    const char* end = line + tr::kLength;
    const char* cut = std::find_if(line, end, [](char c) { return c == '\r' || c == '\n'; });
    if (cut != end) {
      problems_->Add("line " + std::to_string(n) + " breaks at character " +
                     std::to_string(cut - line + 1) + "; every line is " + length +
                     " characters");
    }
  }

  // The records the module adds come first; every other one has its
  // counterpart in the input.
  void OneRecord(uint64_t n, const Record& r) {
    if (n == 1 && out_->header_inserted) {
      InsertedHeader(r);
    } else if (!have_in_ && !input_trailer_ && !out_->trailer_generated) {
      GeneratedTrailer(n, r);
    } else if (!have_in_) {
      problems_->Add("record " + std::to_string(n) + " has no counterpart in the input");
    } else {
      AgainstInput(n, r);
      have_in_ = input_.Next(&in_);
    }
  }

  void InsertedHeader(const Record& r) {
    if (r[kType] != kHeaderType) {
      problems_->Add("record 1 is not a header: the input has none, so one "
                     "must be inserted");
    }
    compare_.Compare(1, "inserted header", r, Blank(kHeaderType), kHeader, false);
  }

  void GeneratedTrailer(uint64_t n, const Record& r) {
    out_->trailer_generated = true;
    if (r[kType] != kTrailerType) {
      problems_->Add("record " + std::to_string(n) +
                     " is not a trailer: the input has none, so one must be "
                     "generated");
    }
    compare_.Compare(n, "generated trailer", r, Blank(kTrailerType), kTrailer, false);
  }

  void AgainstInput(uint64_t n, const Record& r) {
    const char type = r[kType], in_type = in_[kType];
    auto framing = [](char t) { return t == kHeaderType || t == kTrailerType; };
    if (type != in_type && (framing(type) || framing(in_type))) {
      problems_->Add("record " + std::to_string(n) + " has type " +
                     Quoted({&type, 1}) + ", the input's " + Quoted({&in_type, 1}));
    } else if (in_type == kHeaderType) {
      compare_.Compare(n, "header", r, in_, kHeader, true);
    } else if (in_type == kTrailerType) {
      input_trailer_ = true;
      compare_.Compare(n, "trailer", r, in_, kTrailer, true);
      TrailerCount(n, r);
    } else {
      compare_.Compare(n, "data", r, in_, kData, true);
    }
  }

  // The input's count, one more when the module inserted the header.
  void TrailerCount(uint64_t n, const Record& r) {
    std::string want(FieldOf(in_, tr::kTrailerCount));
    uint64_t counted = 0;
    if (out_->header_inserted && ParseDigits(want, &counted)) {
      want = CountText(counted + 1);
    }
    std::string_view found = FieldOf(r, tr::kTrailerCount);
    if (found != want) {
      problems_->Add("record " + std::to_string(n) + " (trailer) counts " +
                     Quoted(found) + ", expected " + Quoted(want));
    }
  }

  StagedCheck* out_;
  Problems* problems_;
  RecordCompare compare_;
  InputReader input_;
  Record in_{};
  bool have_in_ = false;
  bool input_trailer_ = false;
  uint64_t last_trailer_line_ = 0;
};

}  // namespace

SettingsRecord ExpectedStamps(const SettingsRecord& settings,
                              const std::string& fein_table, bool* in_table) {
  SettingsRecord expected = settings;
  *in_table = false;
  std::string id(FieldOf(settings, settings::kProviderFtpId));
  for (char& c : id) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  std::unique_ptr<std::istream> table = OpenLarge(fein_table, 1 << 16);
  std::string line;
  while (std::getline(*table, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.resize(fein_record::kLength, ' ');
    if (line.compare(fein_record::kFtpId.offset, fein_record::kFtpId.width,
                     id) != 0) {
      continue;
    }
    line.copy(expected.data() + settings::kProviderFein.offset,
              fein_record::kFein.width, fein_record::kFein.offset);
    line.copy(expected.data() + settings::kFeinSuffix.offset,
              fein_record::kSuffix.width, fein_record::kSuffix.offset);
    *in_table = true;
    break;
  }
  return expected;
}

StagedCheck CheckStagedFile(const std::string& staged_path,
                            const std::string& input_path,
                            const SettingsRecord& settings) {
  StagedCheck out;
  std::unique_ptr<std::istream> staged = OpenLarge(staged_path, kReadBuffer);
  if (!*staged) {
    out.problems.push_back("cannot read " + staged_path);
    return out;
  }
  Problems problems(&out);
  StagedWalk walk(input_path, settings, &out, &problems);
  Sha256 sha;
  char line[tr::kBytesInFile];
  for (;;) {
    staged->read(line, sizeof line);
    size_t got = size_t(staged->gcount());
    sha.Update(line, got);
    out.size += got;
    if (got == 0 || !walk.Line(line, got)) break;
  }
  walk.End();
  if (Error e = sha.Finish(&out.sha256)) problems.Add(*e);
  problems.Summarize();
  out.ok = out.problems.empty();
  return out;
}

}  // namespace vqrvfy::cli
