#include "cli/verify/verify_command.h"

#include "cli/credentials/password.h"
#include "cli/output/report.h"
#include "cli/verify/verification.h"
#include "cli/verify/verify_report.h"

namespace vqrvfy::cli {

int RunVerify(const CommandLine& given) {
  CommandLine cl = given;
  VerifyReport report;
  VerificationContext context;
  // Each step says why it cannot go on; only here does that become the
  // command's report and exit status.
  auto failed = RunVerification(&cl, &report, &context, nullptr);
  Wipe(&context.login.password);
  if (failed) return ReportError(*failed, cl.json);
  PrintVerifyReport(report, cl.json, stdout);
  return report.exit_status;
}

}  // namespace vqrvfy::cli
