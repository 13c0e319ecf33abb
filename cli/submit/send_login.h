// The login for the send. A password goes only to the host it was given
// for: the fetch's login (VQRVFY_FTP_PASSWORD, netrc or the prompt for
// --server's host) serves the send only when it goes to that host as that
// user; any other host needs its own netrc entry.
#ifndef VQRVFY_CLI_SUBMIT_SEND_LOGIN_H_
#define VQRVFY_CLI_SUBMIT_SEND_LOGIN_H_

#include <optional>

#include "cli/credentials/password.h"
#include "cli/credentials/server.h"
#include "cli/output/failed.h"
#include "cli/submit/send/send_target.h"

namespace vqrvfy::cli {

// Completes *target's user (and its URL, which then names the user however
// it was given) and *login for the send, from the fetch's `fetch_login` on
// `server` or from netrc. Why it cannot, with its status.
std::optional<Failed> LoginForSend(const Server& server, const Login& fetch_login,
                                   SendTarget* target, Login* login);

// Whether a target is the same host, port and scheme family as the server
// the fetch logged in to.
bool SameServer(const Server& server, const SendTarget& target);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_SUBMIT_SEND_LOGIN_H_
