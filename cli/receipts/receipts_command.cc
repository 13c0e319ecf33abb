#include "cli/receipts/receipts_command.h"

#include "cli/output/report.h"

namespace vqrvfy::cli {

int RunReceipts(const CommandLine& cl) {
  return ReportError(kExitFailed, "not built yet", cl.json);
}

}  // namespace vqrvfy::cli
