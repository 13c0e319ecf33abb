// A submission as the receipt and the ledger record it (cli/receipts/ keeps
// them): never a password, every text from outside as JSON text.
#ifndef VQRVFY_CLI_SUBMIT_RECEIPT_JSON_H_
#define VQRVFY_CLI_SUBMIT_RECEIPT_JSON_H_

#include <cstdint>
#include <string>

#include "cli/submit/submit_report.h"
#include "common/text/json.h"

namespace vqrvfy::cli {

// The data file as the receipt names it.
struct DataFile {
  std::string path;
  uint64_t size = 0;
  std::string sha256;
};

// The receipt of a send that ended proven (or accepted unproven).
Json ReceiptJson(const SubmitReport& report, const DataFile& data, const std::string& started,
                 const std::string& ended);

// The target as the receipt and `submit --json` give it.
Json TargetJson(const SendTarget& target);

// The ledger's lines: each opens with "schema_version", "event", "attempt",
// "time".
Json LedgerStart(const SubmitReport& report, const DataFile& data, const std::string& time);
Json LedgerTemporary(const std::string& attempt, const std::string& name,
                     const std::string& time);
Json LedgerEnd(const SubmitReport& report, const std::string& time);
Json LedgerRefused(const std::string& attempt, const std::string& time,
                   const DataFile& data, const std::string& target_url,
                   const std::string& reason);
Json LedgerAbandoned(const std::string& attempt, const std::string& time, bool removed,
                     const std::string& said);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_SUBMIT_RECEIPT_JSON_H_
