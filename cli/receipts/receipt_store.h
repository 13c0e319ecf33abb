// RECEIPTS/ in the working folder: one receipt per proven submission (ID.json
// for scripts, ID.txt for people) and the ledger of every attempt,
// RECEIPTS/ledger.jsonl. Nothing is written through a name another user
// could have planted: RECEIPTS/ must be a folder of this user's that no one
// else may write, and each file is written as every file here is
// (exclusive temporary, fsync, rename; the ledger appended and synced).
#ifndef VQRVFY_CLI_RECEIPTS_RECEIPT_STORE_H_
#define VQRVFY_CLI_RECEIPTS_RECEIPT_STORE_H_

#include <string>
#include <vector>

#include "common/text/json.h"
#include "platform/error.h"

namespace vqrvfy::cli {

constexpr char kReceiptsFolder[] = "RECEIPTS";
constexpr char kLedgerName[] = "ledger.jsonl";

// A new attempt's ID: its start in UTC and 8 random hex digits,
// "20261215T071043Z-1a2b3c4d". Receipts are named after the attempt.
std::string NewAttemptId();

// The time as the receipts and the ledger write it: "2026-12-15T07:10:43Z".
std::string UtcTimestamp();

class ReceiptStore {
 public:
  explicit ReceiptStore(std::string work_dir);

  // Makes RECEIPTS/ where missing (0755) and checks that it is a folder of
  // this user's that no one else may write; the reason when it is not.
  Error Open();

  // Appends one line (the object as one JSON line) to the ledger and syncs
  // it. The object is written as given; the caller puts "schema_version",
  // "event", "attempt" and "time" first. A line of no known event, or not
  // in its event's shape (docs/schemas/ledger.schema.json, keys in order),
  // is refused and nothing written.
  Error AppendToLedger(const Json& line);

  // Writes RECEIPTS/<receipt["id"]>.json and .txt (ReceiptText), each under an
  // exclusive temporary, synced, renamed, the folder synced. *json_path and
  // *text_path name them. A receipt not in the shape of
  // docs/schemas/receipt.schema.json (its keys in order), or whose figures
  // do not bear its proof out (the server's size and SHA-256 against the
  // bytes sent and the staged file), is refused and nothing written.
  Error WriteReceipt(const Json& receipt, std::string* json_path, std::string* text_path);

  // Every line of the ledger that parses (others are skipped and counted in
  // *unreadable when not null), in order. A missing ledger is empty.
  Error ReadLedger(std::vector<Json>* lines, int* unreadable = nullptr) const;

  // The attempts whose "start" line has no "end" line and no "abandoned"
  // line after it (a run killed part-way), oldest first: their start lines.
  Error OpenAttempts(std::vector<Json>* starts) const;

  // The newest receipt whose staged file's SHA-256 and target URL are these:
  // its JSON in *receipt; false when there is none (or none can be read).
  // A receipt accepted unproven counts too: its "proof" says so; one whose
  // figures do not bear its proof out (ProofProblem) does not.
  bool FindProvenReceipt(const std::string& staged_sha256, const std::string& target_url,
                         Json* receipt) const;

  // Every receipt in RECEIPTS/, newest first.
  Error ReadReceipts(std::vector<Json>* receipts) const;
  // The same; each RECEIPTS/ID.json that cannot be read as a receipt is
  // skipped and named, with why, in *unreadable.
  Error ReadReceipts(std::vector<Json>* receipts, std::vector<std::string>* unreadable) const;

  // The receipt RECEIPTS/<id>.json; *missing when there is none. An id that
  // is no attempt's ID (IsAttemptId) is refused before it names a file.
  Error ReadReceipt(const std::string& id, Json* receipt, bool* missing) const;

  const std::string& folder() const { return folder_; }

 private:
  std::string work_dir_;
  std::string folder_;  // work_dir/RECEIPTS
};

// The short text form of a receipt, for people: every value from it on one
// line, its control characters (and bytes of no UTF-8) as \xHH escapes.
std::string ReceiptText(const Json& receipt);
// The same for a terminal that is or is not UTF-8 (with !utf8 every byte
// past ASCII escaped too).
std::string ReceiptText(const Json& receipt, bool utf8);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_RECEIPTS_RECEIPT_STORE_H_
