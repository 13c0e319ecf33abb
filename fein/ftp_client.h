// The FTP client the FEIN check works through: three operations on a session
// that the host opened, and the session table behind FtpOpenSession.
#ifndef VQRVFY_FEIN_FTP_CLIENT_H_
#define VQRVFY_FEIN_FTP_CLIENT_H_

#include <cstdint>
#include <string>

namespace vqrvfy {

class FtpClient {
 public:
  virtual ~FtpClient() = default;
  // Readies the session for a download. The result is not examined.
  virtual int32_t PrepareSession(int32_t session, int32_t value) = 0;
  // Copies the remote file `remote` (used exactly as given, quotes and all)
  // to the local path. -1 means the download failed; any other value that
  // the whole file is at the local path.
  virtual int32_t FetchRemoteFile(int32_t session, const char* local_path,
                                  const char* remote_name, int32_t option1,
                                  int32_t option2) = 0;
  // Puts the description of the session's last failure into buf as
  // NUL-terminated text of at most size bytes. Never contains a password.
  virtual int32_t ReadLastError(int32_t session, char* buf, int32_t size) = 0;
  // The session's server as the operator may be shown it: scheme, host,
  // port and folder (for file:// the folder), never a user or password.
  // "" when the session is not open or the client cannot tell.
  virtual std::string DescribeServer(int32_t) { return ""; }
};

// The client of this build, shared by every call in the process.
FtpClient* DefaultFtpClient();

// The session table behind the exported FtpOpenSession/FtpCloseSession.
int32_t OpenSession(const char* url, const char* user, const char* password,
                    uint32_t flags);
void CloseSession(int32_t session);
// How the session's last fetch logged in (VQRVFY_FTP_LOGIN_* bits); -1 when
// the session is not open.
int32_t SessionLogin(int32_t session);

}  // namespace vqrvfy

#endif  // VQRVFY_FEIN_FTP_CLIENT_H_
