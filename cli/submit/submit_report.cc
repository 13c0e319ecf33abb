/*
 * Renders a finished SubmitReport for its reader, either as one JSON line or as text, without
 * changing it. PrintSubmitReport chooses the form: the JSON branch builds the whole object through
 * SubmitJson and returns, while the text branch prints the verification, earlier attempts, a
 * headline, the send's details, the receipt and the notes, in that order. Both forms take their
 * outcome and proof wording from LedgerOutcome and ProofText, so they agree on a send that
 * started.
 */
#include "cli/submit/submit_report.h"

#include "cli/output/json_output.h"
#include "cli/submit/receipt_json.h"
#include "common/text/text.h"
#include "layout/digits.h"

namespace vqrvfy::cli {
namespace {

std::string V(const std::string& text) { return Visible(text); }

// The three outcomes that end before a send must be handled here: LedgerOutcome would call each of
// them "failed".
const char* OutcomeWord(SubmitOutcome o) {
  switch (o) {
    case SubmitOutcome::kNotReady: return "not ready";
    case SubmitOutcome::kAlreadySent: return "already sent";
    case SubmitOutcome::kNotStarted: return "not sent";
    default: return LedgerOutcome(o);
  }
}

Json SendJson(const SubmitReport& r) {
  // Null tells the JSON reader that no send started, so the unused SendOutcome is not taken for a
  // send that moved nothing.
  if (!r.attempted) return nullptr;
  const SendOutcome& s = r.send;
  Json j;
  j["method"] = JsonText(s.method);
  j["remote"] = JsonText(r.target.name);
  j["temporary"] = JsonTextOrNull(s.temporary);
  j["bytes_sent"] = s.bytes_sent;
  j["sha256_sent"] = JsonTextOrNull(s.sha256_sent);
  // Null means no size is known, which keeps it apart from a reported size of 0.
  j["server_size"] = s.server_size ? Json(*s.server_size) : Json(nullptr);
  j["server_sha256"] = JsonTextOrNull(s.server_sha256);
  // An unproven send gives null here unless it was accepted. With Proof::kNone and
  // accepted_unproven set, the value is "none (accepted with --accept-unproven)".
  j["proof"] = s.proven || r.accepted_unproven ? Json(ProofText(s.proof, r.accepted_unproven))
                                               : Json(nullptr);
  // An empty version or cipher becomes "none", so both keys hold text whether or not TLS was used.
  j["tls"] = {{"version", JsonText(s.tls_version.empty() ? "none" : s.tls_version)},
              {"cipher", JsonText(s.tls_cipher.empty() ? "none" : s.tls_cipher)}};
  j["attempts"] = s.attempts;
  j["server_replies"] = JsonTexts(s.replies);
  j["cleanup"] = JsonTextOrNull(s.cleanup);
  return j;
}

Json ReceiptOutput(const SubmitReport& r) {
  // The test is whether a receipt was made, not whether it was written. After a failed write the
  // object still carries the full content, with "written" false beside it.
  if (r.receipt.is_null()) return nullptr;
  Json j;
  j["id"] = JsonText(r.attempt);
  j["written"] = r.receipt_written;
  j["json_file"] = JsonTextOrNull(r.receipt_json);
  j["text_file"] = JsonTextOrNull(r.receipt_text);
  j["error"] = JsonTextOrNull(r.receipt_error);
  j["content"] = r.receipt;
  return j;
}

Json SubmitJson(const SubmitReport& r) {
  Json j;
  j["file"] = JsonText(r.verify.file);
  j["outcome"] = OutcomeWord(r.outcome);
  j["ready"] = r.verify.ready;
  j["sent"] = r.send.sent;
  j["proven"] = r.send.proven;
  j["target"] = r.have_target ? TargetJson(r.target) : Json(nullptr);
  j["reason"] = JsonTextOrNull(r.reason);
  j["verification"] = VerifyReportJson(r.verify);
  j["send"] = SendJson(r);
  j["receipt"] = ReceiptOutput(r);
  j["earlier_receipt"] = JsonTextOrNull(r.earlier_receipt);
  j["ledger"] = JsonTextOrNull(r.ledger);
  j["earlier_attempts"] = JsonTexts(r.earlier_attempts);
  j["notes"] = JsonTexts(r.notes);
  j["exit_status"] = r.exit_status;
  return j;
}

// Gives the one line that sums up the outcome. The switch has no default, so a new SubmitOutcome
// needs its own case here or its headline is empty.
std::string Headline(const SubmitReport& r) {
  const std::string where = V(r.target.url);
  switch (r.outcome) {
    case SubmitOutcome::kNotReady:
      return "Not sent: the file is not ready (see above)";
    case SubmitOutcome::kAlreadySent:
      return "Not sent: " + where + " already holds this file (receipt " +
             V(r.earlier_receipt) + "); --again sends it once more";
    case SubmitOutcome::kNotStarted:
      return "Not sent: " + V(r.reason);
    case SubmitOutcome::kProven:
      // The std::string around the choice makes the + signs join strings, as two plain literals
      // could not be added. A drop folder with Proof::kSize reads "Copied to ..., proven by size".
      return std::string(r.target.scheme == SendScheme::kFile ? "Copied to " : "Sent to ") +
             where + ", proven by " + ProofText(r.send.proof, false);
    case SubmitOutcome::kUnproven:
      return "Sent to " + where + ", not proven: " + V(r.reason);
    case SubmitOutcome::kFailed:
      return "Not sent: " + V(r.reason);
    case SubmitOutcome::kInterrupted:
      return "Interrupted: " + V(r.reason);
  }
  return "";
}

// Called for any send that started, including one that failed, so each detail is tested before it
// is printed.
void PrintSend(const SubmitReport& r, std::FILE* out) {
  const SendOutcome& s = r.send;
  if (s.sent && r.target.scheme == SendScheme::kFile) {
    // Folder and name are joined as they stand: a separator has to be part of the folder already.
    std::fprintf(out, "  copied to %s\n", V(r.target.folder + r.target.name).c_str());
  }
  std::fprintf(out, "  %s bytes sent, SHA-256 %s\n", GroupedNumber(s.bytes_sent).c_str(),
               s.sha256_sent.empty() ? "-" : s.sha256_sent.c_str());
  if (s.server_size) {
    std::fprintf(out, "  the %s holds %s bytes",
                 r.target.scheme == SendScheme::kFile ? "drop folder" : "server",
                 GroupedNumber(*s.server_size).c_str());
    if (!s.server_sha256.empty()) std::fprintf(out, ", SHA-256 %s", V(s.server_sha256).c_str());
    std::fprintf(out, "\n");
  }
  if (!s.temporary.empty()) {
    std::fprintf(out, "  sent as %s%s\n", V(s.temporary).c_str(),
                 s.renamed ? ", then renamed" : "");
  }
  // Both an empty version and the word "none" print as a bare "none", which keeps a cipher from
  // being appended to it.
  std::fprintf(out, "  TLS: %s\n",
               s.tls_version.empty() || s.tls_version == "none"
                   ? "none"
                   : V(s.tls_version + ", " + s.tls_cipher).c_str());
  if (!s.cleanup.empty()) std::fprintf(out, "  %s\n", V(s.cleanup).c_str());
}

}  // namespace

const char* LedgerOutcome(SubmitOutcome outcome) {
  switch (outcome) {
    case SubmitOutcome::kProven: return "proven";
    case SubmitOutcome::kUnproven: return "sent, not proven";
    case SubmitOutcome::kInterrupted: return "interrupted";
    // Takes in kFailed and also the outcomes that precede a send, which OutcomeWord filters out
    // before it calls this.
    default: return "failed";
  }
}

// The flag matters only for Proof::kNone; a size or hash proof is named as such even when
// accepted_unproven is set.
std::string ProofText(Proof proof, bool accepted_unproven) {
  switch (proof) {
    case Proof::kSize: return "size";
    case Proof::kSizeAndHash: return "size and SHA-256 from the server";
    case Proof::kNone: break;
  }
  return accepted_unproven ? "none (accepted with --accept-unproven)" : "none";
}

void PrintSubmitReport(const SubmitReport& r, bool json, std::FILE* out) {
  if (json) {
    std::fprintf(out, "%s\n", JsonOutputLine(SubmitJson(r)).c_str());
    return;
  }
  // This comes before the headline because the kNotReady headline points back to it with "see
  // above".
  PrintVerifyReport(r.verify, false, out);
  for (const std::string& a : r.earlier_attempts) {
    std::fprintf(out, "Earlier attempt: %s\n", V(a).c_str());
  }
  std::fprintf(out, "%s\n", Headline(r).c_str());
  if (r.attempted) PrintSend(r, out);
  if (r.receipt_written) {
    std::fprintf(out, "Receipt %s: %s\n", V(r.attempt).c_str(), V(r.receipt_text).c_str());
  } else if (!r.receipt.is_null()) {
    // Nothing of it is lost: the receipt goes to the output instead.
    std::fprintf(out, "The receipt could not be written (%s); here it is:\n%s\n",
                 V(r.receipt_error).c_str(), JsonLine(r.receipt).c_str());
  }
  // Needed only when a ready file was not sent yet the module left a summary, since that summary
  // could be read as a delivery.
  if (!r.send.sent && r.verify.ready && !r.verify.call.summary.empty()) {
    std::fprintf(out, "Note: the summary's \"submitted\" is the module's word for what it "
                      "staged; nothing reached the target\n");
  }
  for (const std::string& n : r.notes) std::fprintf(out, "Note: %s\n", V(n).c_str());
}

}  // namespace vqrvfy::cli
