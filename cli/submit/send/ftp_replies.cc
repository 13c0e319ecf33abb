/*
 * Records an FTP control dialogue as a list of exchanges and reads sizes, features and digests out
 * of the replies. Sent opens an exchange and Received feeds the answer's lines into it, so both
 * must be called in the order the traffic happened. open_code_ carries the code of a reply still
 * being read from one line to the next, and is 0 between replies. The lookups search from the
 * newest exchange back, and the free functions accept their result, null included. An exchange
 * whose reply holds the password loses its text and counts as unanswered for the functions that
 * read values.
 */
#include "cli/submit/send/ftp_replies.h"

#include "cli/credentials/password_echo.h"
#include "common/chars/ascii.h"
#include "common/chars/spellings.h"
#include "layout/digits.h"

namespace vqrvfy::cli {
namespace {

// Bounds on what a server's replies may cost: lines of one reply, bytes of
// one line, bytes of a reply as shown.
constexpr size_t kMaxLines = 200;
constexpr size_t kMaxLineBytes = 1000;
constexpr size_t kMaxShownBytes = 300;

// Line ends are stripped only at the back, spaces on both sides. The result is a view into the
// caller's text and lives no longer than that does.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) {
    s.remove_suffix(1);
  }
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// The code of a reply line "213 ..." or "211-...", or 0.
int CodeOf(std::string_view line) {
  if (line.size() < 3) return 0;
  for (size_t i = 0; i < 3; ++i) {
    if (line[i] < '0' || line[i] > '9') return 0;
  }
  // A fourth character other than a space or a dash means a longer number or a word, so "2130" is
  // no code, while a bare "213" is.
  if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return 0;
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

// Needs a line of at least three characters. Line keeps to this by first matching the code, which
// is 0 for anything shorter.
bool IsFinal(std::string_view line) { return line.size() == 3 || line[3] == ' '; }

// The text after a final line's code.
std::string_view TextOf(const FtpExchange& e) {
  std::string_view last = e.lines.empty() ? "" : std::string_view(e.lines.back());
  return Trimmed(last.size() > 3 ? last.substr(4) : "");
}

std::optional<uint64_t> Digits(std::string_view s) {
  // Longer numbers are refused rather than cut, even when leading zeros make their value small.
  uint64_t value = 0;
  // 19 digits cannot wrap.
  if (s.empty() || s.size() > 19 || !ParseDigits(s, &value)) return std::nullopt;
  return value;
}

std::string_view NextWord(std::string_view* s) {
  *s = Trimmed(*s);
  size_t space = s->find(' ');
  std::string_view word = s->substr(0, space);
  // The space after the word stays in front of the rest; the next call trims it. At the end of the
  // text the word is empty, which the callers' own checks then refuse.
  s->remove_prefix(space == std::string_view::npos ? s->size() : space);
  return word;
}

std::optional<std::string> Sha256Hex(std::string_view hex) {
  if (hex.size() != 64) return std::nullopt;
  for (char c : hex) {
    if (HexValue(c) < 0) return std::nullopt;
  }
  return AsciiLower(hex);
}

// first_digit is the class of reply wanted, 2 for success. why may be null and is written only on
// failure.
bool Answered(const FtpExchange* e, int first_digit, std::string* why) {
  if (e != nullptr && !e->withheld && e->code / 100 == first_digit) return true;
  if (why) *why = "the server answered " + ShownReply(e);
  return false;
}

}  // namespace

void FtpTranscript::Sent(std::string_view data) {
  std::string_view line = Trimmed(data);
  std::string command(line.substr(0, line.find(' ')));
  // The login's argument is never kept. The other commands are the send's
  // own words (paths it was given), kept as they are so that their replies
  // can be found.
  if (AsciiUpper(command) != "PASS") command = std::string(line);
  // Code 0 marks a command with no complete reply yet.
  exchanges_.push_back(FtpExchange{command, 0, {}, false});
  // Drops any reply left half read, so that its missing last line cannot swallow the answer to the
  // new command.
  open_code_ = 0;
}

// Cuts a block into lines, but keeps no remainder between calls: a line split over two calls would
// be read as two lines.
void FtpTranscript::Received(std::string_view data) {
  while (!data.empty()) {
    size_t end = data.find('\n');
    std::string_view line = data.substr(0, end);
    data.remove_prefix(end == std::string_view::npos ? data.size() : end + 1);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Line(line);
  }
}

void FtpTranscript::Line(std::string_view line) {
  int code = CodeOf(line);
  if (open_code_ == 0) {
    if (code == 0) return;  // no reply starts so
    // A reply after a final one, or after a preliminary 1xx (150 before
    // 226), answers the same command; one that nothing asked for (the
    // greeting) stands alone.
    if (exchanges_.empty() || (exchanges_.back().code != 0 && exchanges_.back().code >= 200)) {
      exchanges_.push_back(FtpExchange{});
    }
    FtpExchange& e = exchanges_.back();
    // Remembers a 1xx reply before its code is overwritten. For a transfer answered 150 and then
    // 226, one exchange ends with code 226 and preliminary set.
    e.preliminary = e.preliminary || (e.code >= 100 && e.code < 200);
    e.lines.clear();
    // Back to 0 until the final line arrives, so a connection lost in the middle of a reply leaves
    // the command unanswered.
    e.code = 0;
    open_code_ = code;
  }
  FtpExchange& e = exchanges_.back();
  // The lines kept so far go too, and withheld is not cleared again, so later replies in the same
  // exchange stay hidden as well.
  if (HoldsPassword(line, *password_)) {
    e.withheld = true;
    e.lines.clear();
  }
  // Past the limit lines are dropped but still read for their code, so an overlong reply can end
  // normally.
  if (!e.withheld && e.lines.size() < kMaxLines) {
    e.lines.emplace_back(line.substr(0, kMaxLineBytes));
  }
  // Only the opening code followed by a space ends a reply: "211-Features" opens one, lines with
  // other codes are part of its text, and "211 End" closes it.
  if (code == open_code_ && IsFinal(line)) {
    e.code = code;
    open_code_ = 0;
  }
}

// Searches down to mark, so an earlier step's reply to the same command is not taken for this
// one's. The exchange found may still be unanswered, with code 0.
const FtpExchange* FtpTranscript::Find(std::string_view command, size_t mark) const {
  for (size_t i = exchanges_.size(); i > mark; --i) {
    const FtpExchange& e = exchanges_[i - 1];
    if (e.command == command) return &e;
  }
  return nullptr;
}

const FtpExchange* FtpTranscript::LastReply(size_t mark) const {
  for (size_t i = exchanges_.size(); i > mark; --i) {
    if (exchanges_[i - 1].code != 0) return &exchanges_[i - 1];
  }
  return nullptr;
}

std::vector<std::string> FtpTranscript::Replies(size_t most) const {
  std::vector<std::string> out;
  for (size_t i = exchanges_.size(); i > 0 && out.size() < most; --i) {
    // Walks from the newest back but inserts at the front, so the result holds the latest replies
    // in the order they came.
    if (exchanges_[i - 1].code != 0) out.insert(out.begin(), ShownReply(&exchanges_[i - 1]));
  }
  return out;
}

std::string ShownReply(const FtpExchange* e) {
  if (e == nullptr || e->code == 0) return "no reply";
  if (e->withheld) return kReplyWithheld;
  std::string joined;
  for (const std::string& line : e->lines) {
    if (!joined.empty()) joined += " | ";
    joined += line;
  }
  // The cut comes before the escaping, so the limit counts the server's bytes and the text
  // returned can be longer.
  if (joined.size() > kMaxShownBytes) joined = joined.substr(0, kMaxShownBytes) + "...";
  return Escaped(joined, kOutsideSpelling);
}

FtpFeatures FeaturesOf(const FtpExchange* feat) {
  FtpFeatures f;
  if (feat == nullptr || feat->withheld || feat->code != 211) return f;
  f.answered = true;
  for (const std::string& line : feat->lines) {
    // Features stand on lines indented by a space; this skips the opening and closing 211 lines.
    if (line.empty() || line[0] != ' ') continue;
    std::string_view rest = line;
    const std::string word = AsciiUpper(NextWord(&rest));
    f.size = f.size || word == "SIZE";
    f.mlst = f.mlst || word == "MLST";
    f.xsha256 = f.xsha256 || word == "XSHA256";
    if (word != "HASH") continue;
    // "HASH SHA-1*;SHA-256;MD5": the '*' marks the one selected now.
    std::string_view algorithms = Trimmed(rest);
    while (!algorithms.empty()) {
      size_t semi = algorithms.find(';');
      std::string_view a = algorithms.substr(0, semi);
      if (!a.empty() && a.back() == '*') a.remove_suffix(1);
      f.hash_sha256 = f.hash_sha256 || AsciiUpper(a) == "SHA-256";
      algorithms.remove_prefix(semi == std::string_view::npos ? algorithms.size() : semi + 1);
    }
  }
  return f;
}

std::optional<uint64_t> SizeOf(const FtpExchange* size) {
  if (size == nullptr || size->withheld || size->code != 213) return std::nullopt;
  return Digits(TextOf(*size));
}

std::optional<uint64_t> MlstSizeOf(const FtpExchange* mlst) {
  if (!Answered(mlst, 2, nullptr)) return std::nullopt;
  for (const std::string& line : mlst->lines) {
    // The entry: " fact=value;fact=value; path".
    if (line.size() < 2 || line[0] != ' ') continue;
    std::string_view facts = std::string_view(line).substr(1);
    // The facts end at the first space. Cutting there keeps a path that happens to contain "size="
    // from being read as a fact.
    facts = facts.substr(0, facts.find(' '));
    while (!facts.empty()) {
      size_t semi = facts.find(';');
      std::string_view fact = facts.substr(0, semi);
      // For " type=file;size=1048576; /in/a" the second fact gives 1048576. A size that is not a
      // plain number gives nothing, and the search stops there.
      if (StartsWithNoCase(fact, "size=")) return Digits(fact.substr(5));
      facts.remove_prefix(semi == std::string_view::npos ? facts.size() : semi + 1);
    }
  }
  return std::nullopt;
}

// Expects "213 SHA-256 0-1000 <hex> <name>" and checks the range against size. For 1000 bytes both
// 0-1000 and 0-999 pass, while 0-500 is refused as part of the file. why must not be null.
std::optional<std::string> HashOf(const FtpExchange* hash, uint64_t size, std::string* why) {
  if (!Answered(hash, 2, why)) return std::nullopt;
  std::string_view rest = TextOf(*hash);
  std::string_view algorithm = NextWord(&rest);
  std::string_view range = NextWord(&rest);
  std::optional<std::string> hex = Sha256Hex(NextWord(&rest));
  size_t dash = range.find('-');
  // The start defaults to 1, which never counts as whole, so a reply with no range or an
  // unreadable start is refused.
  uint64_t from = 1, to = 0;
  if (dash != std::string_view::npos) {
    from = Digits(range.substr(0, dash)).value_or(1);
    to = Digits(range.substr(dash + 1)).value_or(0);
  }
  // The end is the byte after the last; a server that names the last one
  // instead still covers the file.
  bool whole = from == 0 && (to == size || to + 1 == size);
  if (hash->code != 213 || AsciiUpper(algorithm) != "SHA-256" || !hex || !whole) {
    *why = "the server's HASH reply carries no SHA-256 of the whole file: " + ShownReply(hash);
    return std::nullopt;
  }
  return hex;
}

// Takes the first word of the text as the digest, from any 2xx code. Unlike HASH, no range is read
// here, so the caller gets no check on how much of the file was covered. why must not be null.
std::optional<std::string> XSha256Of(const FtpExchange* xsha256, std::string* why) {
  if (!Answered(xsha256, 2, why)) return std::nullopt;
  std::string_view rest = TextOf(*xsha256);
  std::optional<std::string> hex = Sha256Hex(NextWord(&rest));
  if (!hex) *why = "the server's XSHA256 reply carries no SHA-256: " + ShownReply(xsha256);
  return hex;
}

}  // namespace vqrvfy::cli
