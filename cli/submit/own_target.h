// A drop folder's target that is one of the run's own files: the data file
// (a copy onto it would replace the provider's original with the stamped
// file), the staged file, the settings, the FEIN table, the configuration,
// the lock, or anything in UPLOAD/ or RECEIPTS/.
#ifndef VQRVFY_CLI_SUBMIT_OWN_TARGET_H_
#define VQRVFY_CLI_SUBMIT_OWN_TARGET_H_

#include <string>
#include <vector>

#include "cli/submit/send/send_target.h"
#include "platform/error.h"

namespace vqrvfy::cli {

// The reason when `target` (file:// only; others pass) names, by identity,
// one of `own_files`, or lies in one of `own_folders`.
Error RefuseOwnTarget(const SendTarget& target, const std::vector<std::string>& own_files,
                      const std::vector<std::string>& own_folders);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_SUBMIT_OWN_TARGET_H_
