// What `vqrvfy verify` reports: as text for people, or one JSON object.
#ifndef VQRVFY_CLI_VERIFY_VERIFY_REPORT_H_
#define VQRVFY_CLI_VERIFY_VERIFY_REPORT_H_

#include <cstdio>
#include <string>
#include <vector>

#include "cli/verify/diagnosis.h"
#include "cli/verify/host_blocks.h"
#include "cli/check/staged_check.h"
#include "common/text/json.h"
#include "vqrvfy.h"

namespace vqrvfy::cli {

struct VerifyReport {
  std::string file;       // as given on the command line
  bool result_file = false;
  char file_type = '1';
  std::string work_dir;
  std::string server;     // the session URL; empty when none was opened
  // The fetch logged in over TLS; the server refused AUTH TLS and the
  // password went to it in the clear (FtpSessionLogin).
  bool login_tls = false;
  bool password_in_clear = false;
  CallOutcome call;
  std::string upload_path;             // where the module staged the file
  std::vector<std::string> messages;   // error dialogs the operator saw
  bool messages_boxed = false;         // ... in a box on this terminal
  VqrvfyFailure failure{};             // the call's failure, as the module gave it
  Diagnosis diagnosis;                 // why a run ended 'E'
  bool checked = false;
  StagedCheck check;
  // The one word of success: the module returned 'U' and the command's own
  // check of the file it staged passed.
  bool ready = false;
  std::vector<std::string> notes;
  int exit_status = 0;
};

void PrintVerifyReport(const VerifyReport& report, bool json, std::FILE* out);

// The report as the JSON object verify prints (without "schema_version").
Json VerifyReportJson(const VerifyReport& report);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_VERIFY_VERIFY_REPORT_H_
