// The verification that verify and submit share: the working folder
// entered and held, the data file passed to the module as a host passes it,
// the FEIN table fetched through a session, and after 'U' the staged file
// checked on its own. Nothing is printed here.
#ifndef VQRVFY_CLI_VERIFY_VERIFICATION_H_
#define VQRVFY_CLI_VERIFY_VERIFICATION_H_

#include <functional>
#include <optional>
#include <string>

#include "cli/args/command_line.h"
#include "cli/credentials/password.h"
#include "cli/credentials/server.h"
#include "cli/output/failed.h"
#include "cli/verify/input_file.h"
#include "cli/verify/verify_report.h"

namespace vqrvfy::cli {

// What a verification leaves for a command that goes on after it.
struct VerificationContext {
  std::string invoked_in;  // where the command was started
  Server server;           // where the FEIN table was fetched (transfer runs)
  Login login;             // the fetch's login; the caller wipes its password
  InputFile input;         // the data file as passed
};

// A command's own checks, once the working folder is entered and held and
// the server resolved, before a password is asked for or the module called.
using BeforeVerification =
    std::function<std::optional<Failed>(const CommandLine& cl, const Server& server)>;

// Runs the verification into *report (its exit status included). The
// folder stays held until the process ends. Why it could not run, with the
// status to end with; the command line as the run took it stays in *cl.
std::optional<Failed> RunVerification(CommandLine* cl, VerifyReport* report,
                                      VerificationContext* context,
                                      const BeforeVerification& before);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_VERIFY_VERIFICATION_H_
