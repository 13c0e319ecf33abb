// What every way of sending does alike: names in its messages, the user's
// interrupt, and an outcome marked failed.
#ifndef VQRVFY_CLI_SUBMIT_SEND_FAILED_SEND_H_
#define VQRVFY_CLI_SUBMIT_SEND_FAILED_SEND_H_

#include <string>

#include "cli/submit/send/sender.h"

namespace vqrvfy::cli {

// A name or path as a send's messages show it: controls escaped.
std::string Shown(const std::string& name);

// True once the user's interrupt is set.
bool InterruptSet(const SendRequest& request);

// Marks *out failed for `why`: nothing sent, proven or renamed, no proof,
// the interrupt's signal noted when it was the user's.
void MarkFailed(const SendRequest& request, const std::string& why, SendOutcome* out);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_SUBMIT_SEND_FAILED_SEND_H_
