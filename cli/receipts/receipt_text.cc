// A receipt for people: what was sent, where, when, how it was proven, and
// the hashes, every value from the file shown escaped on a line of its own.
#include <string>
#include <vector>

#include "cli/receipts/json_shape.h"
#include "cli/receipts/receipt_shapes.h"
#include "cli/receipts/receipt_store.h"
#include "cli/terminal/terminal_text.h"
#include "layout/digits.h"

namespace vqrvfy::cli {
namespace {

constexpr size_t kLabelWidth = 14;  // a label and the blank after it
const std::string kIndent(2 + kLabelWidth, ' ');  // below a label's value

class Writer {
 public:
  explicit Writer(bool utf8) : utf8_(utf8) {}

  // Text from the receipt, on one line whatever it holds.
  std::string Shown(const Json& value) const { return OperatorText(TextOf(value), utf8_); }

  void Line(const std::string& label, const std::string& value) {
    std::string padded = label;
    padded.resize(kLabelWidth, ' ');
    out_ += "  " + padded + value + "\n";
  }
  void More(const std::string& value) { out_ += kIndent + value + "\n"; }
  void Lines(const std::string& label, const Json& values) {
    bool first = true;
    for (const Json& v : values) {
      if (first) Line(label, Shown(v));
      else More(Shown(v));
      first = false;
    }
    if (first) Line(label, "(none)");
  }
  void Raw(const std::string& text) { out_ += text; }
  const std::string& text() const { return out_; }

 private:
  bool utf8_;
  std::string out_;
};

std::string Bytes(const Json& n) {
  return n.is_number() ? GroupedNumber(n.get<uint64_t>()) + " bytes" : "?";
}

// What the proof says, in plain words.
std::string Headline(const std::string& proof) {
  if (proof == "size and SHA-256 from the server") {
    return "sent, and proven on the server by its size and its SHA-256";
  }
  if (proof == "size") {
    return "sent, and proven on the server by its size (the server gives no SHA-256)";
  }
  return "sent, NOT proven: the server's size could not be had, and the send was "
         "accepted unproven (--accept-unproven)";
}

std::string HowSent(const Writer& w, const Json& r) {
  const Json& target = Member(r, "target");
  const Json& tls = Member(r, "tls");
  std::string how = TextOf(Member(target, "method")) == "copy" ? "copied into the folder"
                                                                : "by FTP";
  const std::string version = TextOf(Member(tls, "version"));
  if (version != "none" && !version.empty()) {
    how += " over TLS (" + w.Shown(Member(tls, "version")) + ", " +
           w.Shown(Member(tls, "cipher")) + ")";
  } else if (TextOf(Member(target, "scheme")) != "file") {
    how += ", not encrypted";
  }
  return how;
}

}  // namespace

std::string ReceiptText(const Json& r) { return ReceiptText(r, true); }

std::string ReceiptText(const Json& r, bool utf8) {
  Writer w(utf8);
  const Json& data = Member(r, "data_file");
  const Json& staged = Member(r, "staged_file");
  const Json& module = Member(r, "module");
  w.Raw("Receipt " + w.Shown(Member(r, "id")) + ": " +
        Headline(TextOf(Member(r, "proof"))) + ".\n");
  if (Error e = ProofProblem(r)) {
    w.Raw("WARNING: the figures below do not bear this out: " + *e + ".\n");
  }
  w.Line("Sent to", w.Shown(Member(Member(r, "target"), "url")));
  w.More(HowSent(w, r));
  if (Member(r, "temporary").is_string()) {
    w.More("written as " + w.Shown(Member(r, "temporary")) + ", then renamed to " +
           w.Shown(Member(r, "remote")));
  } else {
    w.More("written straight to " + w.Shown(Member(r, "remote")));
  }
  const Json& transfers = Member(r, "attempts");
  w.Line("When", w.Shown(Member(r, "started")) + " to " + w.Shown(Member(r, "ended")) +
                     " (UTC), " + TextOf(transfers) +
                     (TextOf(transfers) == "1" ? " transfer" : " transfers"));
  w.Line("Data file", w.Shown(Member(data, "path")) + ", " + Bytes(Member(data, "size")));
  w.Line("Staged file", w.Shown(Member(staged, "path")) + ", " +
                            GroupedNumber(Member(staged, "records").is_number()
                                              ? Member(staged, "records").get<uint64_t>()
                                              : 0) +
                            " records, " + Bytes(Member(staged, "size")));
  w.Line("Bytes sent", Bytes(Member(r, "bytes_sent")));
  const Json& server_size = Member(r, "server_size");
  w.Line("On the server", server_size.is_null() ? "size not known" : Bytes(server_size));
  w.Line("Proof", w.Shown(Member(r, "proof")));
  w.Line("SHA-256", "data file    " + w.Shown(Member(data, "sha256")));
  w.More("staged file  " + w.Shown(Member(staged, "sha256")));
  w.More("bytes sent   " + w.Shown(Member(r, "sha256_sent")));
  const Json& server_sha = Member(r, "server_sha256");
  w.More("server       " + (server_sha.is_null() ? std::string("none given")
                                                 : w.Shown(server_sha)));
  w.Line("Module result", "'" + w.Shown(Member(module, "result")) + "'");
  w.Lines("Module said", Member(module, "summary"));
  w.Lines("Server said", Member(r, "server_replies"));
  return w.text();
}

}  // namespace vqrvfy::cli
