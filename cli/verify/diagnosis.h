// Why a verification ended 'E', in the operator's terms: after the module's
// own message (kept as the operator saw it), what in the data file led to
// it, read a second time with inspect's engine, and what each file status
// code means.
#ifndef VQRVFY_CLI_VERIFY_DIAGNOSIS_H_
#define VQRVFY_CLI_VERIFY_DIAGNOSIS_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/text/json.h"
#include "cli/check/staged_check.h"

namespace vqrvfy::cli {

struct Diagnosis {
  std::vector<std::string> lines;  // for people, one sentence each
  Json json = nullptr;             // the same as fields; null: nothing to say
};

// Explains a run that ended 'E' with these error messages (none for a
// result file whose counts differ). `data_path` is the data file as the
// command found it; where it cannot be opened now, what the system says
// about it is the diagnosis. Whatever the messages, the first thing in
// `work_dir` that this user may not use (cli/verify/folder_access.h) is named
// with its owner and mode.
Diagnosis Diagnose(const std::string& data_path, bool result_file,
                   const std::vector<std::string>& messages,
                   const std::string& work_dir);

// Explains why the command's own check refused the upload file after 'U':
// the data file's first CR that the module copied into a record (line and
// column, read with inspect's engine), else the check's first finding.
Diagnosis DiagnoseCheck(const std::string& data_path, const StagedCheck& check);

// What a file status code from the module means ("04": "a record whose
// length does not fit ..."); "" for a code the module does not give.
std::string StatusWords(std::string_view code);

// The "Return Code: NN" at the end of a message, or "".
std::string ReturnCodeOf(std::string_view message);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_VERIFY_DIAGNOSIS_H_
