// The session table behind FtpOpenSession and the FtpClient the FEIN check
// calls, shared by both builds; each transport (libcurl, WinINet) supplies
// the fetch from a server.
#ifndef VQRVFY_FEIN_FTP_SESSIONS_H_
#define VQRVFY_FEIN_FTP_SESSIONS_H_

#include <string>

#include "fein/ftp_limits.h"
#include "fein/ftp_url.h"
#include "platform/error.h"
#include "platform/platform.h"

namespace vqrvfy {

// One open session: where it fetches from and with which login, held in
// memory only.
struct Session {
  FtpTarget target;
  std::string user;
  std::string password;
  bool require_tls = false;
  std::string last_error;
  // How the last fetch logged in: VQRVFY_FTP_LOGIN_* bits.
  int32_t login = 0;
};

// Fetches `remote` (used exactly as given) from the session's server into
// `local`, landing whole or not at all; else the transport's own
// description of the failure. *login receives how it logged in
// (VQRVFY_FTP_LOGIN_* bits of vqrvfy.h), as far as it got. One per
// transport.
Error FetchOverFtp(Platform* platform, const Session& s, const FtpLimits& limits,
                   const std::string& local, const std::string& remote, int32_t* login);

// A file:// session's folder as this OS writes it.
std::string LocalFolder(const std::string& folder);

}  // namespace vqrvfy

#endif  // VQRVFY_FEIN_FTP_SESSIONS_H_
