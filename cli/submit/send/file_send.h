// SendFile and RemoveLeftover for a drop folder (file://): a copy on this
// machine, made whole under a temporary name beside the target, synced and
// checked before it takes the target's name.
#ifndef VQRVFY_CLI_SUBMIT_SEND_FILE_SEND_H_
#define VQRVFY_CLI_SUBMIT_SEND_FILE_SEND_H_

#include <string>

#include "cli/submit/send/sender.h"

namespace vqrvfy::cli {

SendOutcome CopyToFolder(const SendRequest& request);

RemoveOutcome RemoveFromFolder(const SendTarget& target, const std::string& name,
                               uint64_t only_if_smaller_than);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_SUBMIT_SEND_FILE_SEND_H_
