// The FTP login: the name from --user or netrc, the password from
// VQRVFY_FTP_PASSWORD, a netrc file or a prompt on the terminal. A password
// is never taken from an argument and never printed.
#ifndef VQRVFY_CLI_CREDENTIALS_PASSWORD_H_
#define VQRVFY_CLI_CREDENTIALS_PASSWORD_H_

#include <optional>
#include <string>

#include "cli/output/failed.h"

namespace vqrvfy::cli {

struct Login {
  std::string user;      // empty: anonymous
  std::string password;
};

// Completes *login for `host`. The user: the one given (--user or the
// URL's), else the login of the netrc entry for host, else anonymous, which
// needs no password. The password of a named user: VQRVFY_FTP_PASSWORD,
// then the netrc entry for host and user, then, when may_prompt, a prompt
// when standard input is a terminal. Why it cannot, with the exit status
// to end with: 2 when a password is needed and none can be had, when the
// prompt is cancelled (Ctrl-D), when VQRVFY_FTP_PASSWORD is set and no user
// is named, or when a login or password holds a control character (the
// value is never repeated); 1 when a netrc file is there but cannot be
// read.
// With may_use_environment false, VQRVFY_FTP_PASSWORD is not read: it
// serves the host it was given for, never another one.
std::optional<Failed> CompleteLogin(const std::string& host, bool user_given,
                                    bool may_prompt, Login* login,
                                    bool may_use_environment = true);

// One entry of a netrc file.
struct NetrcEntry {
  std::string login, password;
  bool found = false;
};

// The entry of the netrc text for host (and user, when one is named), else
// the "default" one; found is false when there is neither. Parses the text
// alone: no file, no environment.
NetrcEntry FindNetrcEntry(const std::string& text, const std::string& host,
                          const std::string& user);

// Overwrites a secret before its memory is given back.
void Wipe(std::string* secret);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_CREDENTIALS_PASSWORD_H_
