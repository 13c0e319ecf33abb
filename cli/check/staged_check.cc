#include "cli/check/staged_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "common/chars/ascii.h"
#include "layout/data_records.h"
#include "layout/digits.h"
#include "layout/fein_record.h"
#include "cli/check/hashed_chunks.h"
#include "cli/check/input_records.h"
#include "cli/files/regular_file.h"

namespace vqrvfy::cli {
namespace {

namespace tr = transfer_record;
using Record = std::array<char, tr::kLength>;
// The tr::kLength characters of a record where they lie: in the staged
// file's piece, or in what the input's reader gives.
using RecordAt = const char*;

constexpr size_t kType = tr::kType.offset;
constexpr char kHeaderType = 'H';
constexpr char kTrailerType = 'T';
constexpr size_t kMaxProblems = 20;
// Few, large reads, each a whole number of lines; two pieces are held at
// once, and the hash is no faster with larger ones.
constexpr size_t kChunk = 512 * 1024 / tr::kBytesInFile * tr::kBytesInFile;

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

// A stretch of a record, [from, to).
struct Stretch {
  size_t from, to;
};
struct Stretches {
  std::array<Stretch, 8> at{};
  size_t count = 0;
};

// The stretches of a record that hold the input's characters, in order:
// all but the stamped fields and, where the record has one, its count.
constexpr Stretches Unstamped(std::span<const Stamp> stamps, bool counted) {
  std::array<bool, tr::kLength> skip{};
  auto mark = [&skip](Field f) {
    for (size_t i = f.offset; i < f.end(); ++i) skip[i] = true;
  };
  for (const Stamp& s : stamps) mark(s.to);
  if (counted) mark(tr::kTrailerCount);
  Stretches out;
  for (size_t i = 0; i < tr::kLength;) {
    if (skip[i]) {
      ++i;
      continue;
    }
    size_t from = i;
    while (i < tr::kLength && !skip[i]) ++i;
    out.at[out.count++] = {from, i};
  }
  return out;
}

// A kind of record as the module writes it: the fields it stamps, whether
// it carries a record count of its own, and so what is left of the input.
struct Kind {
  std::span<const Stamp> stamps;
  bool counted;
  Stretches unstamped;
};
constexpr Kind kHeader{kHeaderStamps, false, Unstamped(kHeaderStamps, false)};
constexpr Kind kTrailer{kTrailerStamps, true, Unstamped(kTrailerStamps, true)};
constexpr Kind kData{kDataStamps, false, Unstamped(kDataStamps, false)};

template <size_t N>
std::string_view FieldOf(const std::array<char, N>& bytes, Field f) {
  return {bytes.data() + f.offset, f.width};
}
std::string_view FieldOf(const char* record, Field f) { return {record + f.offset, f.width}; }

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

  void Compare(uint64_t n, const char* name, RecordAt found, RecordAt want,
               const Kind& kind, bool from_input) {
    Stamps(n, name, found, kind);
    Rest(n, name, found, want, kind, from_input);
  }

 private:
  void Stamps(uint64_t n, const char* name, RecordAt r, const Kind& kind) {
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

  void Rest(uint64_t n, const char* name, RecordAt found, RecordAt want,
            const Kind& kind, bool from_input) {
    // Most records match: each stretch is compared at once, and only a
    // stretch that differs is looked at character by character.
    const Stretches& s = kind.unstamped;
    const Stretch* differs = std::find_if(s.at.begin(), s.at.begin() + s.count, [&](Stretch t) {
      return std::memcmp(found + t.from, want + t.from, t.to - t.from) != 0;
    });
    if (differs == s.at.begin() + s.count) return;
    size_t at = differs->from;
    while (found[at] == want[at]) ++at;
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
    NextInput();
    out_->header_inserted = !have_in_ || in_[kType] != kHeaderType;
  }

  // The lines of one piece of the staged file, whole but maybe the last;
  // false when one is cut short, which ends the file.
  bool Lines(std::span<const char> piece) {
    for (size_t at = 0; at < piece.size(); at += tr::kBytesInFile) {
      if (!Line(piece.data() + at, std::min(tr::kBytesInFile, piece.size() - at))) {
        return false;
      }
    }
    return true;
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
    RecordAt r = line;
    if (r[kType] == kTrailerType) {
      last_trailer_line_ = n;
      out_->trailer_count = FieldOf(r, tr::kTrailerCount);
    }
    OneRecord(n, r);
    return true;
  }

  // After the last line: what is missing, and the last trailer's count.
  void End() {
    if (input_.error()) problems_->Add(*input_.error());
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
    if (line[tr::kLength] != '\r' || line[tr::kLength + 1] != '\n') {
      problems_->Add("line " + std::to_string(n) + " does not end in CR LF after " +
                     std::to_string(tr::kLength) + " characters");
    }
    const void* cr = std::memchr(line, '\r', tr::kLength);
    const void* lf = std::memchr(line, '\n', tr::kLength);
    if (cr == nullptr && lf == nullptr) return;
    const char* cut = static_cast<const char*>(cr && lf ? std::min(cr, lf) : cr ? cr : lf);
    problems_->Add("line " + std::to_string(n) + " breaks at character " +
                   std::to_string(cut - line + 1) + "; every line is " +
                   std::to_string(tr::kLength) + " characters");
  }

  void NextInput() {
    in_ = input_.Next();
    have_in_ = in_ != nullptr;
  }

  // The records the module adds come first; every other one has its
  // counterpart in the input.
  void OneRecord(uint64_t n, RecordAt r) {
    if (n == 1 && out_->header_inserted) {
      InsertedHeader(r);
    } else if (!have_in_ && !input_trailer_ && !out_->trailer_generated) {
      GeneratedTrailer(n, r);
    } else if (!have_in_) {
      problems_->Add("record " + std::to_string(n) + " has no counterpart in the input");
    } else {
      AgainstInput(n, r);
      NextInput();
    }
  }

  void InsertedHeader(RecordAt r) {
    if (r[kType] != kHeaderType) {
      problems_->Add("record 1 is not a header: the input has none, so one "
                     "must be inserted");
    }
    compare_.Compare(1, "inserted header", r, Blank(kHeaderType).data(), kHeader, false);
  }

  void GeneratedTrailer(uint64_t n, RecordAt r) {
    out_->trailer_generated = true;
    if (r[kType] != kTrailerType) {
      problems_->Add("record " + std::to_string(n) +
                     " is not a trailer: the input has none, so one must be "
                     "generated");
    }
    compare_.Compare(n, "generated trailer", r, Blank(kTrailerType).data(), kTrailer, false);
  }

  void AgainstInput(uint64_t n, RecordAt r) {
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
  void TrailerCount(uint64_t n, RecordAt r) {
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
  InputRecords input_;
  RecordAt in_ = nullptr;  // valid until the next read of the input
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
  // As the module: a blank ID names nobody.
  if (IsBlankField(id.data(), id.size())) return expected;
  MakeAsciiUpper(id);
  std::unique_ptr<std::istream> table = OpenLarge(fein_table, 1 << 16);
  std::string line;
  while (std::getline(*table, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.resize(fein_record::kLength, ' ');
    if (line.compare(fein_record::kFtpId.offset, fein_record::kFtpId.width,
                     id) != 0 ||
        IsBlankField(line.data() + fein_record::kFein.offset, fein_record::kFein.width)) {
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
  int fd = -1;
  if (OpenRegularFile(staged_path, &fd)) {
    out.problems.push_back("cannot read " + staged_path);
    return out;
  }
  // Read once: the comparison here, the SHA-256 on the second core.
  // Made first: libcrypto's start-up is at its largest before the buffers
  // are filled.
  HashedChunks staged(fd, staged_path, kChunk);
  Problems problems(&out);
  // Records that name no provider are never fit to send, whatever the
  // settings say.
  for (const auto& [field, what] : {std::pair{settings::kProviderFein, "FEIN"},
                                    std::pair{settings::kProviderFtpId, "FTP ID"}}) {
    if (IsBlankField(settings.data() + field.offset, field.width)) {
      problems.Add(std::string("the provider's ") + what +
                   " is blank: every record would be stamped without one");
    }
  }
  StagedWalk walk(input_path, settings, &out, &problems);
  for (std::span<const char> piece = staged.Next(); !piece.empty(); piece = staged.Next()) {
    if (!walk.Lines(piece)) break;
  }
  walk.End();
  if (Error e = staged.Finish(&out.sha256)) problems.Add(*e);
  out.size = staged.size();
  problems.Summarize();
  out.ok = out.problems.empty();
  return out;
}

}  // namespace vqrvfy::cli
