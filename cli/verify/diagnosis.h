// Why a verification ended 'E', in the operator's terms: after the module's
// own message (kept as the operator saw it), what its failure's facts mean
// (VqrvfyLastFailure: which failure, the file status, what the system said),
// and what in the data file led to it, read a second time with inspect's
// engine. Never from the message's words.
#ifndef VQRVFY_CLI_VERIFY_DIAGNOSIS_H_
#define VQRVFY_CLI_VERIFY_DIAGNOSIS_H_

#include <string>
#include <vector>

#include "common/text/json.h"
#include "cli/check/staged_check.h"
#include "vqrvfy.h"

namespace vqrvfy::cli {

struct Diagnosis {
  std::vector<std::string> lines;  // for people, one sentence each
  Json json = nullptr;             // the same as fields; null: nothing to say
};

// Explains a run that ended 'E' with `failure`, as the module gave it: the
// meaning of its file status, what the system said to the module, and for
// a failure of the data file's own (its open, its records, its counts) what
// in the file led to it. `data_path` is the data file as the command found
// it; where it cannot be opened now, what the system says about it is the
// diagnosis. Whatever the failure, the first thing in `work_dir` that this
// user may not use (cli/verify/folder_access.h) is named with its owner and
// mode.
Diagnosis Diagnose(const std::string& data_path, bool result_file,
                   const VqrvfyFailure& failure, const std::string& work_dir);

// Explains why the command's own check refused the upload file after 'U':
// the data file's first CR that the module copied into a record (line and
// column, read with inspect's engine), else the check's first finding.
Diagnosis DiagnoseCheck(const std::string& data_path, const StagedCheck& check);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_VERIFY_DIAGNOSIS_H_
