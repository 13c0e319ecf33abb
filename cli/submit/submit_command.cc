#include "cli/submit/submit_command.h"

#include "cli/output/report.h"

namespace vqrvfy::cli {

int RunSubmit(const CommandLine& cl) {
  return ReportError(kExitFailed, "not built yet", cl.json);
}

}  // namespace vqrvfy::cli
