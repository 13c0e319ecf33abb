#include "tools/staged_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "layout/data_records.h"
#include "layout/digits.h"
#include "layout/fein_record.h"
#include "tools/regular_file.h"
#include "tools/sha256.h"

namespace vqrvfy::cli {
namespace {

namespace tr = transfer_record;
constexpr size_t kLength = tr::kLength;
constexpr size_t kLine = tr::kBytesInFile;
constexpr size_t kType = tr::kType.offset;
constexpr size_t kMaxProblems = 20;

// Where the module stamps the provider's fields: record offset and width,
// and the settings field copied there.
struct Stamp {
  size_t at, width;
  Field from;
  const char* what;
  Stamp(Field to, Field from, const char* what)
      : at(to.offset), width(to.width), from(from), what(what) {}
};
const Stamp kHeaderStamps[] = {
    {tr::kHeaderFein, settings::kProviderFein, "FEIN"},
    {tr::kHeaderSuffix, settings::kFeinSuffix, "FEIN suffix"},
    {tr::kHeaderFtpId, settings::kProviderFtpId, "FTP ID"},
    {tr::kHeaderCode, settings::kHeaderCode, "header code"},
    {tr::kHeaderText1, settings::kHeaderText1, "header text 1"},
    {tr::kHeaderText2, settings::kHeaderText2, "header text 2"}};
const Stamp kTrailerStamps[] = {
    {tr::kTrailerFein, settings::kProviderFein, "FEIN"},
    {tr::kTrailerSuffix, settings::kFeinSuffix, "FEIN suffix"},
    {tr::kTrailerFtpId, settings::kProviderFtpId, "FTP ID"},
    {tr::kTrailerCode, settings::kHeaderCode, "header code"},
    {tr::kTrailerText1, settings::kHeaderText1, "header text 1"},
    {tr::kTrailerText2, settings::kHeaderText2, "header text 2"}};
const Stamp kDataStamps[] = {
    {tr::kDataFein, settings::kProviderFein, "FEIN"},
    {tr::kDataFtpId, settings::kProviderFtpId, "FTP ID"}};
constexpr size_t kTrailerCountAt = tr::kTrailerCount.offset;
constexpr size_t kTrailerCountWidth = tr::kTrailerCount.width;

using Record = std::array<char, kLength>;

std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

bool AllDigits(std::string_view s) {
  uint64_t value;
  return !s.empty() && ParseDigits(s, &value);
}

// The input as the module reads it: lines ending in LF or CR LF, shorter
// lines filled with blanks, blanks past 248 characters dropped.
constexpr size_t kReadBuffer = 1 << 20;  // few, large reads

// Opens `path` for reading through a buffer of kReadBuffer bytes; a name
// that is not a regular file (a FIFO, a device) gives a failed stream.
std::unique_ptr<std::istream> OpenLarge(const std::string& path, std::size_t buffer) {
  int fd = -1;
  std::string error;
  if (OpenRegularFile(path, &fd, &error) != OpenResult::kOk) fd = -1;
  return std::make_unique<RegularFileStream>(fd, buffer);
}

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
    line_.copy(r->data(), line_.size() < kLength ? line_.size() : kLength);
    return true;
  }

 private:
  std::unique_ptr<std::istream> in_;
  std::string line_;
};

class Checker {
 public:
  Checker(const SettingsRecord& settings, StagedCheck* out)
      : settings_(settings), out_(out) {}

  void Problem(std::string text) {
    if (out_->problems.size() < kMaxProblems) out_->problems.push_back(std::move(text));
    else ++dropped_;
  }
  size_t dropped() const { return dropped_; }

  void Stamps(uint64_t n, const char* kind, const Record& r,
              const Stamp* stamps, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const Stamp& s = stamps[i];
      std::string_view found(r.data() + s.at, s.width);
      std::string_view want(settings_.data() + s.from.offset, s.from.width);
      if (found != want) {
        Problem("record " + std::to_string(n) + " (" + kind + "): " + s.what +
                " at offset " + std::to_string(s.at) + " is " + Quoted(found) +
                ", expected " + Quoted(want) + " from the settings and the FEIN table");
      }
    }
  }

  // Characters outside the stamped fields must be `want`'s.
  void Same(uint64_t n, const char* kind, const Record& found, const Record& want,
            const Stamp* stamps, size_t count, bool count_field) {
    // Most records match: compare the whole record first, with the stamped
    // fields taken from `found`.
    Record expected = want;
    for (size_t i = 0; i < count; ++i) {
      std::copy_n(found.data() + stamps[i].at, stamps[i].width,
                  expected.data() + stamps[i].at);
    }
    if (count_field) {
      std::copy_n(found.data() + kTrailerCountAt, kTrailerCountWidth,
                  expected.data() + kTrailerCountAt);
    }
    if (found == expected) return;
    size_t at = 0;
    while (found[at] == expected[at]) ++at;
    Problem("record " + std::to_string(n) + " (" + kind + ") at offset " +
            std::to_string(at) + " holds " +
            Quoted(std::string_view(found.data() + at, 1)) + ", expected " +
            Quoted(std::string_view(want.data() + at, 1)) +
            (kind[0] == 'i' || kind[0] == 'g' ? "" : " as in the input"));
  }

 private:
  const SettingsRecord& settings_;
  StagedCheck* out_;
  size_t dropped_ = 0;
};

}  // namespace

SettingsRecord ExpectedStamps(const SettingsRecord& settings,
                              const std::string& fein_table, bool* in_table) {
  SettingsRecord expected = settings;
  *in_table = false;
  std::string id(settings.data() + settings::kProviderFtpId.offset,
                 settings::kProviderFtpId.width);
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
  Checker check(settings, &out);
  std::unique_ptr<std::istream> staged_stream = OpenLarge(staged_path, kReadBuffer);
  std::istream& staged = *staged_stream;
  if (!staged) {
    out.problems.push_back("cannot read " + staged_path);
    return out;
  }
  InputReader input(input_path);
  Record in{};
  bool have_in = input.Next(&in);
  out.header_inserted = !have_in || in[kType] != 'H';
  bool input_trailer = false;
  bool expect_generated = false;  // the input ended without a trailer
  Sha256 sha;
  char line[kLine];
  uint64_t last_trailer_line = 0;

  for (;;) {
    staged.read(line, kLine);
    size_t got = size_t(staged.gcount());
    sha.Update(line, got);
    out.size += got;
    if (got == 0) break;
    uint64_t n = ++out.records;
    if (got < kLine) {
      check.Problem("the file ends in a line of " + std::to_string(got) +
                    " bytes; every line is 248 characters and CR LF");
      break;
    }
    if (line[kLength] != '\r' || line[kLength + 1] != '\n') {
      check.Problem("line " + std::to_string(n) +
                    " does not end in CR LF after 248 characters");
    }
    Record r;
    std::copy(line, line + kLength, r.begin());
    const void* cr = std::memchr(r.data(), '\r', kLength);
    const void* lf = std::memchr(r.data(), '\n', kLength);
    if (cr != nullptr || lf != nullptr) {
      const char* at = static_cast<const char*>(
          cr == nullptr ? lf : lf == nullptr ? cr : std::min(cr, lf));
      check.Problem("line " + std::to_string(n) + " breaks at character " +
                    std::to_string(at - r.data() + 1) +
                    "; every line is 248 characters");
    }
    if (r[kType] == 'T') {
      last_trailer_line = n;
      out.trailer_count.assign(r.data() + kTrailerCountAt, kTrailerCountWidth);
    }

    Record blank;
    blank.fill(' ');
    if (n == 1 && out.header_inserted) {
      blank[kType] = 'H';
      if (r[kType] != 'H') {
        check.Problem("record 1 is not a header: the input has none, so one "
                      "must be inserted");
      }
      check.Stamps(n, "inserted header", r, kHeaderStamps, 6);
      check.Same(n, "inserted header", r, blank, kHeaderStamps, 6, false);
      continue;
    }
    if (!have_in && !input_trailer && !expect_generated) {
      expect_generated = true;
      out.trailer_generated = true;
      blank[kType] = 'T';
      if (r[kType] != 'T') {
        check.Problem("record " + std::to_string(n) +
                      " is not a trailer: the input has none, so one must be "
                      "generated");
      }
      check.Stamps(n, "generated trailer", r, kTrailerStamps, 6);
      check.Same(n, "generated trailer", r, blank, kTrailerStamps, 6, true);
      continue;
    }
    if (!have_in) {
      check.Problem("record " + std::to_string(n) +
                    " has no counterpart in the input");
      continue;
    }
    if (r[kType] != in[kType] && (r[kType] == 'H' || r[kType] == 'T' ||
                                  in[kType] == 'H' || in[kType] == 'T')) {
      check.Problem("record " + std::to_string(n) + " has type " +
                    Quoted(std::string_view(&r[kType], 1)) + ", the input's " +
                    Quoted(std::string_view(&in[kType], 1)));
    } else if (in[kType] == 'H') {
      check.Stamps(n, "header", r, kHeaderStamps, 6);
      check.Same(n, "header", r, in, kHeaderStamps, 6, false);
    } else if (in[kType] == 'T') {
      input_trailer = true;
      check.Stamps(n, "trailer", r, kTrailerStamps, 6);
      check.Same(n, "trailer", r, in, kTrailerStamps, 6, true);
      std::string want(in.data() + kTrailerCountAt, kTrailerCountWidth);
      if (out.header_inserted && AllDigits(want)) {
        // The inserted header is one more record than the input counted.
        std::string up = std::to_string(std::stoull(want) + 1);
        want = std::string(kTrailerCountWidth - up.size(), '0') + up;
      }
      std::string_view found(r.data() + kTrailerCountAt, kTrailerCountWidth);
      if (found != want) {
        check.Problem("record " + std::to_string(n) + " (trailer) counts " +
                      Quoted(found) + ", expected " + Quoted(want));
      }
    } else {
      check.Stamps(n, "data", r, kDataStamps, 2);
      check.Same(n, "data", r, in, kDataStamps, 2, false);
    }
    have_in = input.Next(&in);
  }

  if (have_in) {
    check.Problem("the staged file ends after " + std::to_string(out.records) +
                  " records, before the input does");
  } else if (!input_trailer && !out.trailer_generated && out.records > 0) {
    check.Problem("the input has no trailer and none was generated");
  }
  if (last_trailer_line == 0) {
    check.Problem("the staged file has no trailer");
  } else {
    std::string counted = std::to_string(out.records);
    counted = std::string(counted.size() < 8 ? 8 - counted.size() : 0, '0') + counted;
    if (out.trailer_count != counted) {
      check.Problem("the last trailer (record " + std::to_string(last_trailer_line) +
                    ") counts " + Quoted(out.trailer_count) + " records; the file holds " +
                    std::to_string(out.records));
    }
  }
  std::string digest_error;
  if (!sha.Finish(&out.sha256, &digest_error)) check.Problem(digest_error);
  if (check.dropped() > 0) {
    out.problems.push_back("... and " + std::to_string(check.dropped()) +
                           " more differences");
  }
  out.ok = out.problems.empty();
  return out;
}

}  // namespace vqrvfy::cli
