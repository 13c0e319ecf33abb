// What the command says when it cannot go on, and the last word on its
// own output.
#ifndef VQRVFY_CLI_OUTPUT_REPORT_H_
#define VQRVFY_CLI_OUTPUT_REPORT_H_

#include <string>

#include "cli/output/failed.h"
#include "common/text/json.h"

namespace vqrvfy::cli {

// Says why the command ends with `status`: "vqrvfy: MESSAGE" on stderr
// (control characters shown as escapes; a usage error adds a pointer to
// --help), and with json also {"schema_version":1,"error":MESSAGE,
// "exit_status":STATUS} on stdout (cli/output/json_output.h). Returns status.
int ReportError(int status, const std::string& message, bool json);
// The same, the JSON object carrying the keys of `more` after those two.
int ReportError(int status, const std::string& message, bool json, const Json& more);
// The same for a step's failure: its reason, ending with its status.
int ReportError(const Failed& failed, bool json);

// Writes out what is still buffered for stdout and closes it. Returns
// status, or, when status is 0 and the output could not be written in
// full, 1 with the reason on stderr.
int FinishOutput(int status);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_OUTPUT_REPORT_H_
