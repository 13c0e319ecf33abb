// Where `vqrvfy submit` sends the staged file: --send-to's REMOTE, taken as
// written, against --server's URL when it is a bare name.
#ifndef VQRVFY_CLI_SUBMIT_SEND_SEND_TARGET_H_
#define VQRVFY_CLI_SUBMIT_SEND_SEND_TARGET_H_

#include <optional>
#include <string>

#include "cli/credentials/server.h"
#include "cli/output/failed.h"

namespace vqrvfy::cli {

enum class SendScheme { kFtp, kFtps, kFile };

struct SendTarget {
  SendScheme scheme = SendScheme::kFtp;
  std::string host;   // ftp, ftps; empty for file
  int port = 21;      // ftp, ftps
  std::string user;   // a user named in the URL or by --user; empty: anonymous
  // The folder as the server (or, for file, this machine) names it, decoded
  // from the URL, ending in '/' unless empty ("incoming/", "/abs/dir/", "";
  // file: an absolute folder path).
  std::string folder;
  std::string name;   // the file's name in that folder, decoded
  // A quoted dataset name such as 'QDA.P12345.UPLOAD': no folder beside it
  // holds a temporary, so it is sent straight to its name.
  bool quoted = false;
  // The target for people and for the ledger: scheme://[user@]host[:port]/
  // folder/name, or file:///folder/name; never a password.
  std::string url;
};

// Takes REMOTE: a full ftp://, ftps:// URL with a file name in its path, a
// file:// URL, or a bare name (no ':' and no '/') in the folder of
// `server`, which must then have been given (server_given). Control
// characters are refused (also when percent-encoded), as is a URL with a
// password, a query or a fragment, or a path that ends in '/'. The reason,
// with its status (2 for a REMOTE the command does not take), when it
// cannot.
std::optional<Failed> ParseSendTarget(const std::string& remote, const Server& server,
                                      bool server_given, SendTarget* target);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_SUBMIT_SEND_SEND_TARGET_H_
