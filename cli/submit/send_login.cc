#include "cli/submit/send_login.h"

#include <string>

#include "cli/submit/send/send_url.h"

namespace vqrvfy::cli {
namespace {

// The port of "scheme://[user@]host[:port]/...", the scheme's own when none
// is written.
int PortOf(const std::string& url) {
  const bool ftps = url.rfind("ftps://", 0) == 0;
  const int standard = ftps ? 990 : 21;
  size_t start = url.find("://");
  if (start == std::string::npos) return standard;
  start += 3;
  size_t end = url.find('/', start);
  std::string authority = url.substr(start, end == std::string::npos ? end : end - start);
  size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  size_t colon = authority.rfind(':');
  size_t bracket = authority.rfind(']');
  if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket)) {
    return standard;
  }
  int port = 0;
  for (char c : authority.substr(colon + 1)) {
    if (c < '0' || c > '9' || port > 65535) return -1;
    port = port * 10 + (c - '0');
  }
  return port;
}

}  // namespace

bool SameServer(const Server& server, const SendTarget& target) {
  if (server.is_file || target.scheme == SendScheme::kFile) return false;
  const bool server_ftps = server.url.rfind("ftps://", 0) == 0;
  const bool target_ftps = target.scheme == SendScheme::kFtps;
  return server.host == target.host && server_ftps == target_ftps &&
         PortOf(server.url) == target.port;
}

std::optional<Failed> LoginForSend(const Server& server, const Login& fetch_login,
                                   SendTarget* target, Login* login) {
  if (target->scheme == SendScheme::kFile) return std::nullopt;
  const bool named = !target->user.empty();
  if (SameServer(server, *target) && (!named || target->user == fetch_login.user)) {
    login->user = fetch_login.user;
    login->password = fetch_login.password;
    target->user = login->user;
    target->url = TargetUrl(*target, target->name, true);
    return std::nullopt;
  }
  // Another host, or another user there: its own netrc entry, never the
  // password given for the fetch, and no prompt that might be answered
  // with it.
  login->user = target->user;
  if (auto failed = CompleteLogin(target->host, named, /*may_prompt=*/false, login,
                                  /*may_use_environment=*/false)) {
    const std::string who = login->user.empty() ? "a user" : login->user;
    return Failed{failed->status,
                  failed->reason.rfind("no password for ", 0) == 0
                      ? "no password for " + who + " on " + target->host +
                            ": VQRVFY_FTP_PASSWORD and the prompt serve --server's "
                            "host only; add a netrc entry (machine " + target->host +
                            " login " + who + " password ...) for the host you send to"
                      : failed->reason};
  }
  // The target as the ledger and the receipts name it, with the user it is
  // sent as however it was given: one target, one spelling.
  target->user = login->user;
  target->url = TargetUrl(*target, target->name, true);
  return std::nullopt;
}

}  // namespace vqrvfy::cli
