// vqrvfy: the command-line host of the verification module.
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/args/command_line.h"
#include "cli/args/help_text.h"
#include "cli/inspect_command.h"
#include "cli/terminal/interrupt.h"
#include "cli/output/json_output.h"
#include "cli/output/report.h"
#include "cli/settings/settings_command.h"
#include "cli/submit/submit_command.h"
#include "cli/receipts/receipts_command.h"
#include "cli/config/config_command.h"
#include "cli/verify/verify_command.h"
#include "cli/args/version.h"
#include "vqrvfy.h"

#ifndef VQRVFY_VERSION
#error "VQRVFY_VERSION must come from the build"
#endif

namespace {

int Run(const vqrvfy::cli::CommandLine& cl) {
  using namespace vqrvfy::cli;
  using vqrvfy::Json;
  switch (cl.command) {
    case CommandLine::Command::kHelp:
      if (cl.json) {
        Json j;
        j["help"] = HelpText(cl.help_topic);
        j["exit_status"] = kExitOk;
        PrintJson(j);
      } else {
        std::fputs(HelpText(cl.help_topic).c_str(), stdout);
      }
      return kExitOk;
    case CommandLine::Command::kVersion: {
      const Versions v{VQRVFY_VERSION, VqrvfyVersion()};
      if (cl.json) PrintJson(VersionJson(v));
      else std::fputs(VersionText(v).c_str(), stdout);
      return kExitOk;
    }
    case CommandLine::Command::kVerify:
      InstallInterruptHandlers(cl.json);
      return RunVerify(cl);
    case CommandLine::Command::kInspect:
      return RunInspect(cl);
    case CommandLine::Command::kSettings:
      InstallInterruptHandlers(cl.json);
      return RunSettings(cl);
    case CommandLine::Command::kSubmit:
      InstallInterruptHandlers(cl.json, /*says_sent=*/true);
      return RunSubmit(cl);
    case CommandLine::Command::kReceipts:
      return RunReceipts(cl);
    case CommandLine::Command::kConfig:
      InstallInterruptHandlers(cl.json);
      return RunConfig(cl);
  }
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vqrvfy::cli;
  using vqrvfy::Json;
  // The process may hold the FTP password (from the environment at its
  // start, netrc or the prompt): no core file of it, in the shared working
  // folder or anywhere, and no other process of the user's may read its
  // memory.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  // Whole output held back until the end, where a failed write (a full
  // disk, a closed pipe) is seen with its reason.
  static char buffer[1 << 20];
  if (::isatty(1) != 1) std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  std::vector<std::string> args(argv + 1, argv + argc);
  CommandLine cl;
  if (vqrvfy::Error e = ParseCommandLine(args, &cl)) {
    // submit's every outcome says whether anything was sent.
    if (cl.command == CommandLine::Command::kSubmit) {
      return FinishOutput(ReportError(kExitUsage, *e, cl.json,
                                      Json{{"sent", false}, {"proven", false}}));
    }
    return FinishOutput(ReportError(kExitUsage, *e, cl.json));
  }
  return FinishOutput(Run(cl));
}
