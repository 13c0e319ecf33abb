/*
 * Builds the JSON objects that record a submission: one full receipt, and short ledger lines that
 * share the opening made by LedgerLine. SettleOpenAttempts later reads the start and temporary
 * lines back by key, among them "attempt", "target", "remote", "size" and "no_rename". Changing a
 * key here therefore needs the same change there, and ledgers already written keep the old key.
 */
#include "cli/submit/receipt_json.h"

#include "cli/output/json_output.h"

namespace vqrvfy::cli {
namespace {

// The switch has no default, so a compiler can warn when a scheme is added; the last return only
// serves values outside the enum.
const char* SchemeName(SendScheme scheme) {
  switch (scheme) {
    case SendScheme::kFtp: return "ftp";
    case SendScheme::kFtps: return "ftps";
    case SendScheme::kFile: return "file";
  }
  return "ftp";
}

// Every ledger line opens alike, so that a reader finds its kind and
// attempt before anything else.
Json LedgerLine(const char* event, const std::string& attempt, const std::string& time) {
  Json j;
  j[std::string(kSchemaVersionKey)] = kJsonSchemaVersion;
  j["event"] = event;
  j["attempt"] = JsonText(attempt);
  j["time"] = JsonText(time);
  return j;
}

}  // namespace

Json TargetJson(const SendTarget& t) {
  Json j;
  // Both FTP schemes share one method; "scheme" tells them apart.
  j["method"] = t.scheme == SendScheme::kFile ? "copy" : "ftp";
  j["scheme"] = SchemeName(t.scheme);
  j["host"] = JsonText(t.host);
  // Both branches are made Json because the conditional operator needs one common type.
  j["port"] = t.scheme == SendScheme::kFile ? Json(nullptr) : Json(t.port);
  j["folder"] = JsonText(t.folder);
  j["user"] = JsonText(t.user);
  j["url"] = JsonText(t.url);
  return j;
}

// The staged file's size and hash come from the verification, "bytes_sent" and "sha256_sent" from
// the send itself, so a reader of the receipt can compare the two.
Json ReceiptJson(const SubmitReport& r, const DataFile& data, const std::string& started,
                 const std::string& ended) {
  const StagedCheck& c = r.verify.check;
  const SendOutcome& s = r.send;
  Json j;
  j[std::string(kSchemaVersionKey)] = kJsonSchemaVersion;
  j["id"] = JsonText(r.attempt);
  j["started"] = JsonText(started);
  j["ended"] = JsonText(ended);
  j["data_file"] = {{"path", JsonText(data.path)}, {"size", data.size},
                    {"sha256", JsonText(data.sha256)}};
  j["staged_file"] = {{"path", JsonText(r.verify.upload_path)}, {"size", c.size},
                      {"records", c.records}, {"sha256", JsonText(c.sha256)}};
  Json log = Json::array();
  // An entry dated D with 12 submitted becomes "D  12 data records".
  for (const LogEntry& e : r.verify.call.log) {
    log.push_back(JsonText(e.date + "  " + e.submitted + " data records"));
  }
  // The result is a single character, made into a string of length one so that it is written as
  // text.
  j["module"] = {{"result", JsonText(std::string(1, r.verify.call.result))},
                 {"summary", JsonTexts(r.verify.call.summary)},
                 {"log", log}};
  j["target"] = TargetJson(r.target);
  j["remote"] = JsonText(r.target.name);
  j["temporary"] = JsonTextOrNull(s.temporary);
  j["tls"] = {{"version", JsonText(s.tls_version.empty() ? "none" : s.tls_version)},
              {"cipher", JsonText(s.tls_cipher.empty() ? "none" : s.tls_cipher)}};
  j["proof"] = ProofText(s.proof, r.accepted_unproven);
  j["bytes_sent"] = s.bytes_sent;
  j["sha256_sent"] = JsonText(s.sha256_sent);
  // Null means no size was obtained, which is not the same as a size of 0.
  j["server_size"] = s.server_size ? Json(*s.server_size) : Json(nullptr);
  j["server_sha256"] = JsonTextOrNull(s.server_sha256);
  j["attempts"] = s.attempts;
  j["server_replies"] = JsonTexts(s.replies);
  return j;
}

// The temporary's name must already be in r.send when this is called. An empty one marks the
// attempt as sent straight, and SettleOpenAttempts then takes the remote name as the partial file,
// with "size" as the limit below which it may be deleted.
Json LedgerStart(const SubmitReport& r, const DataFile& data, const std::string& time) {
  Json j = LedgerLine("start", r.attempt, time);
  j["data_file"] = JsonText(data.path);
  j["staged_sha256"] = JsonText(r.verify.check.sha256);
  j["size"] = r.verify.check.size;
  j["target"] = JsonText(r.target.url);
  j["remote"] = JsonText(r.target.name);
  j["temporary"] = JsonTextOrNull(r.send.temporary);
  j["no_rename"] = r.send.temporary.empty();
  return j;
}

// Records a further temporary of a running attempt; NamesOf finds it by the attempt id.
Json LedgerTemporary(const std::string& attempt, const std::string& name,
                     const std::string& time) {
  Json j = LedgerLine("temporary", attempt, time);
  j["temporary"] = JsonText(name);
  return j;
}

Json LedgerEnd(const SubmitReport& r, const std::string& time) {
  Json j = LedgerLine("end", r.attempt, time);
  j["outcome"] = LedgerOutcome(r.outcome);
  j["sent"] = r.send.sent;
  j["proven"] = r.send.proven;
  // The receipt is named by the attempt id, the same text that ReceiptJson stores as "id".
  j["receipt"] = r.receipt_written ? JsonText(r.attempt) : Json(nullptr);
  j["reason"] = JsonTextOrNull(r.reason);
  return j;
}

// Takes plain values instead of a SubmitReport, so a refusal can be recorded without one.
Json LedgerRefused(const std::string& attempt, const std::string& time, const DataFile& data,
                   const std::string& target_url, const std::string& reason) {
  Json j = LedgerLine("refused", attempt, time);
  j["reason"] = JsonText(reason);
  j["data_file"] = JsonText(data.path);
  j["target"] = JsonText(target_url);
  return j;
}

// SettleOpenAttempts passes removed as true also when the leftover was already gone.
Json LedgerAbandoned(const std::string& attempt, const std::string& time, bool removed,
                     const std::string& said) {
  Json j = LedgerLine("abandoned", attempt, time);
  j["temporary_removed"] = removed;
  j["said"] = JsonText(said);
  return j;
}

}  // namespace vqrvfy::cli
