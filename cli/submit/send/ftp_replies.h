// The FTP conversation of a send as libcurl's debug callback hands it over
// (each command sent and the reply lines that answered it), and the readers
// of the replies a send is proven by: FEAT, SIZE, MLST, HASH and XSHA256.
#ifndef VQRVFY_CLI_SUBMIT_SEND_FTP_REPLIES_H_
#define VQRVFY_CLI_SUBMIT_SEND_FTP_REPLIES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vqrvfy::cli {

// One command and its reply.
struct FtpExchange {
  // As sent ("SIZE incoming/X"), PASS by its name alone; "" for the
  // server's greeting.
  std::string command;
  int code = 0;  // the final reply's code; 0 while unanswered
  // The reply's lines, CR LF removed (the last one carries the code);
  // empty when withheld.
  std::vector<std::string> lines;
  bool withheld = false;  // a line held the password
  bool preliminary = false;  // a 1xx reply came first (150 before a STOR's data)
};

class FtpTranscript {
 public:
  // The password is only looked for, never kept.
  explicit FtpTranscript(const std::string* password) : password_(password) {}

  // What libcurl's debug callback gives as CURLINFO_HEADER_OUT (a command)
  // and CURLINFO_HEADER_IN (reply lines).
  void Sent(std::string_view data);
  void Received(std::string_view data);

  // Where the conversation stands, for Find and LastReply: exchanges after
  // a mark are those of the steps since.
  size_t Mark() const { return exchanges_.size(); }

  // The latest exchange of `command` after `mark`, answered (code) or not,
  // or null.
  const FtpExchange* Find(std::string_view command, size_t mark) const;
  // The latest exchange after `mark` that has a reply, or null.
  const FtpExchange* LastReply(size_t mark) const;
  // The latest exchange after `mark`, answered or not, or null.
  const FtpExchange* Latest(size_t mark) const {
    return exchanges_.size() > mark ? &exchanges_.back() : nullptr;
  }

  // The last `most` replies, one line each (a reply of several lines as
  // its lines joined by " | "), escaped for a terminal, a withheld one as
  // kReplyWithheld.
  std::vector<std::string> Replies(size_t most) const;

 private:
  void Line(std::string_view line);

  const std::string* password_;
  std::vector<FtpExchange> exchanges_;
  int open_code_ = 0;  // the code of a reply whose last line is still to come
};

// A reply as it may be shown: its lines joined, escaped, cut to a
// readable length; kReplyWithheld for a withheld one; "no reply" for null.
std::string ShownReply(const FtpExchange* exchange);

// What FEAT said the server offers.
struct FtpFeatures {
  bool answered = false;  // FEAT got its list
  bool size = false;
  bool mlst = false;
  bool hash_sha256 = false;  // HASH with SHA-256 among its algorithms
  bool xsha256 = false;
};
FtpFeatures FeaturesOf(const FtpExchange* feat);

// The size in a SIZE reply ("213 1234"); nothing for any other reply.
std::optional<uint64_t> SizeOf(const FtpExchange* size);

// The size= fact of an MLST reply's entry line; nothing when it has none.
std::optional<uint64_t> MlstSizeOf(const FtpExchange* mlst);

// The SHA-256 (lower-case hex) of a HASH reply ("213 SHA-256 0-N HEX NAME")
// for a file of `size` bytes, or of an XSHA256 reply ("2xx HEX"). The
// reason when the reply does not carry one that covers the whole file.
std::optional<std::string> HashOf(const FtpExchange* hash, uint64_t size, std::string* why);
std::optional<std::string> XSha256Of(const FtpExchange* xsha256, std::string* why);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_SUBMIT_SEND_FTP_REPLIES_H_
