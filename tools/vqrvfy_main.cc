// vqrvfy: the command-line host of the verification module.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/command_line.h"
#include "tools/interrupt.h"
#include "tools/settings_command.h"
#include "tools/verify_command.h"

namespace {
constexpr char kVersion[] = "0.1.0";
}  // namespace

int main(int argc, char** argv) {
  using namespace vqrvfy::cli;
  // Skips the program name, so the parser sees only what the operator typed.
  std::vector<std::string> args(argv + 1, argv + argc);
  CommandLine cl;
  std::string error;
  if (!ParseCommandLine(args, &cl, &error)) {
    std::fprintf(stderr, "vqrvfy: %s\nTry 'vqrvfy --help'.\n", error.c_str());
    return kExitUsage;
  }
  switch (cl.command) {
    case CommandLine::Command::kHelp:
      std::fputs(HelpText().c_str(), stdout);
      return kExitOk;
    case CommandLine::Command::kVersion:
      std::printf("vqrvfy %s\n", kVersion);
      return kExitOk;
    case CommandLine::Command::kVerify:
      // Installed before the command runs, so the handlers are in place by the time it registers
      // scratch files for removal.
      InstallInterruptHandlers();
      return RunVerify(cl);
    case CommandLine::Command::kSettings:
      InstallInterruptHandlers();
      return RunSettings(cl);
  }
  // Reached only if the command matches none of the cases, since the switch has no default.
  return kExitUsage;
}
