#include "cli/config/config_command.h"

#include "cli/output/report.h"

namespace vqrvfy::cli {

int RunConfig(const CommandLine& cl) {
  return ReportError(kExitFailed, "not built yet", cl.json);
}

}  // namespace vqrvfy::cli
