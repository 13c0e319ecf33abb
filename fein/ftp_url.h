// The session URLs a host may open: ftp://host[:port]/[dir/],
// ftps://host[:port]/[dir/] and file:///absolute/dir/.
#ifndef VQRVFY_FEIN_FTP_URL_H_
#define VQRVFY_FEIN_FTP_URL_H_

#include <string>
#include <string_view>

namespace vqrvfy {

enum class FtpScheme { kFtp, kFtps, kFile };

struct FtpTarget {
  FtpScheme scheme = FtpScheme::kFtp;
  // ftp and ftps: the URL with its scheme in lower case, ending in '/', to
  // which the escaped remote name is appended.
  std::string url;
  // ftp and ftps, the same URL in parts: the host (an IPv6 address without
  // its brackets), the port (0 when the URL names none) and the path with
  // percent-escapes decoded ("/" or "/dir/sub/").
  std::string host;
  int port = 0;
  std::string path;
  // file: the folder's path on disk, percent-escapes decoded, ending in '/'
  // (on Windows, file:///C:/dir/ gives C:/dir/).
  std::string folder;
};

// False when the URL is not of one of the forms above: a missing or other
// scheme, credentials or a query in the URL, a port out of range, a path
// that does not end in '/', a bad percent-escape, a control character
// (raw or escaped).
bool ParseFtpUrl(std::string_view url, FtpTarget* target);

// The server as an operator may be shown it, from the parts alone (so never
// with a user or password): scheme://host[:port]/dir/ with the path
// decoded, an IPv6 host in brackets; for file:// the folder, as
// file:///dir/ (file:///C:/dir/ on Windows).
std::string DescribeTarget(const FtpTarget& target);

}  // namespace vqrvfy

#endif  // VQRVFY_FEIN_FTP_URL_H_
