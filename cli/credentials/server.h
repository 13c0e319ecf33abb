// Where the module fetches the FEIN table: the URL handed to FtpOpenSession.
#ifndef VQRVFY_CLI_CREDENTIALS_SERVER_H_
#define VQRVFY_CLI_CREDENTIALS_SERVER_H_

#include <optional>
#include <string>

#include "cli/args/command_line.h"
#include "cli/output/failed.h"

namespace vqrvfy::cli {

// The folder, inside the working folder, that serves the table when no
// --server is given: the embedded default needs no server at all.
constexpr char kDefaultServerFolder[] = "FEIN";

struct Server {
  std::string url;     // ftp://host[:port]/dir/, ftps://..., file:///dir/
  std::string host;    // for the login; empty for file://
  std::string user;    // a user named in the URL ("ftp://name@host/")
  bool is_file = false;
  bool is_default = false;
  std::string folder;  // file://: the folder on disk
};

// Turns --server's value (or the default) into a session URL. A plain
// folder path is taken relative to `invoked_in`, the default folder lies in
// `work_dir`. Why it cannot, with the exit status to end with: 2 for a
// value the command does not take, 1 for a folder that is not there.
std::optional<Failed> ResolveServer(const VerifyOptions& options,
                                    const std::string& invoked_in,
                                    const std::string& work_dir, Server* server);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_CREDENTIALS_SERVER_H_
