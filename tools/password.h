// The FTP login: the name from --user or netrc, the password from
// VQRVFY_FTP_PASSWORD, a netrc file or a prompt on the terminal. A password
// is never taken from an argument and never printed.
#ifndef VQRVFY_TOOLS_PASSWORD_H_
#define VQRVFY_TOOLS_PASSWORD_H_

#include <string>

namespace vqrvfy::cli {

struct Login {
  std::string user;      // empty: anonymous
  std::string password;
};

// Completes *login for `host`: without a user given, the netrc entry's
// login (else anonymous, which needs no password); for a named user the
// password from VQRVFY_FTP_PASSWORD, then the netrc entry for host and
// user, then a prompt when standard input is a terminal. False, with the
// reason, when a password is needed and none can be had.
bool CompleteLogin(const std::string& host, bool user_given, Login* login,
                   std::string* error);

// Overwrites a secret before its memory is given back.
void Wipe(std::string* secret);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_TOOLS_PASSWORD_H_
