// A name in a send target's folder, spelled for the server's commands and
// for a URL: one spelling for libcurl, the ledger and the operator.
#ifndef VQRVFY_CLI_SUBMIT_SEND_SEND_URL_H_
#define VQRVFY_CLI_SUBMIT_SEND_SEND_URL_H_

#include <string>

#include "cli/submit/send/send_target.h"

namespace vqrvfy::cli {

// The port a scheme's URL means when it names none: 21 for ftp://, 990 for
// ftps:// (TLS from the first byte).
int DefaultPort(SendScheme scheme);

// `name` in the target's folder as an FTP command names it, relative to
// the login folder ("incoming/NAME", "/abs/dir/NAME", "NAME"); for file://
// its path on this machine.
std::string RemotePath(const SendTarget& target, const std::string& name);

// `name` in the target's folder as a URL: scheme://[user@]host[:port]/path,
// every byte of each path segment but the unreserved ones percent-encoded
// (so that a ';' or a quote reaches the server as written), an absolute
// folder's first '/' as %2F; file:///folder/name. The user only when
// with_user; never a password.
std::string TargetUrl(const SendTarget& target, const std::string& name, bool with_user);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_SUBMIT_SEND_SEND_URL_H_
