// What `vqrvfy submit` reports: the verification as verify reports it, then
// what was sent where, how it was proven and where its receipt is; as text
// for people, or one JSON object.
#ifndef VQRVFY_CLI_SUBMIT_SUBMIT_REPORT_H_
#define VQRVFY_CLI_SUBMIT_SUBMIT_REPORT_H_

#include <cstdio>
#include <string>
#include <vector>

#include "cli/submit/send/sender.h"
#include "cli/verify/verify_report.h"
#include "common/text/json.h"

namespace vqrvfy::cli {

// How a submit ended; the ledger's "outcome" for the last four.
enum class SubmitOutcome {
  kNotReady,      // the verification did not end ready: nothing sent
  kAlreadySent,   // an earlier receipt proves the target holds it: not sent
  kNotStarted,    // ready, but the send could not start (login, RECEIPTS/)
  kProven,        // "proven"
  kUnproven,      // "sent, not proven"
  kFailed,        // "failed"
  kInterrupted,   // "interrupted"
};

// The ledger's word for the outcome of a send that started.
const char* LedgerOutcome(SubmitOutcome outcome);

struct SubmitReport {
  VerifyReport verify;
  SendTarget target;
  bool have_target = false;
  std::string attempt;          // the ledger's attempt ID; empty: none started
  bool attempted = false;       // a send started
  SendOutcome send;
  SubmitOutcome outcome = SubmitOutcome::kNotReady;
  std::string reason;           // why it was not sent or not proven
  bool accepted_unproven = false;
  Json receipt;                 // the receipt, when one was made
  bool receipt_written = false;
  std::string receipt_json, receipt_text;  // its files
  std::string receipt_error;    // why it could not be written
  std::string earlier_receipt;  // kAlreadySent: the receipt that proves it
  std::string ledger;           // RECEIPTS/ledger.jsonl, once used
  std::vector<std::string> earlier_attempts;  // attempts that never ended, and what was done
  std::vector<std::string> notes;
  int exit_status = 1;
};

// "size", "size and SHA-256 from the server", or the words for an accepted
// unproven send.
std::string ProofText(Proof proof, bool accepted_unproven);

void PrintSubmitReport(const SubmitReport& report, bool json, std::FILE* out);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_SUBMIT_SUBMIT_REPORT_H_
