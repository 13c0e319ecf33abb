#include "cli/credentials/server.h"

#include <sys/stat.h>

#include <cstring>

#include "common/chars/ascii.h"
#include "common/chars/spellings.h"
#include "platform/error.h"

namespace vqrvfy::cli {
namespace {

// A folder path as the path of a file:// URL: bytes a URL path may not
// hold are percent-escaped.
std::string FileUrl(const std::string& folder) {
  std::string url = "file://" + Escaped(folder, kFileUrlSpelling);
  if (url.back() != '/') url += '/';
  return url;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void FromFolder(const std::string& folder, Server* server) {
  server->is_file = true;
  server->folder = folder;
  if (server->folder.back() != '/') server->folder += '/';
  server->url = FileUrl(folder);
}

constexpr char kTlsNeedsFtp[] = "--require-tls needs an ftp:// server, not a folder";

// file:///folder/, used as given.
Error FromFileUrl(const VerifyOptions& o, Server* server) {
  const std::string path = o.server.substr(std::strlen("file://"));
  if (path.empty() || path[0] != '/') {
    return "a file:// server names an absolute folder: file:///folder/";
  }
  if (o.require_tls) return kTlsNeedsFtp;
  server->is_file = true;
  server->url = o.server;
  if (server->url.back() != '/') server->url += '/';
  return std::nullopt;
}

// The host of "host", "host:port" or "[v6 address]:port", for the login.
std::string HostOf(const std::string& authority) {
  if (authority[0] != '[') return authority.substr(0, authority.find(':'));
  size_t close = authority.find(']');
  return close == std::string::npos ? authority : authority.substr(1, close - 1);
}

// ftp://[user@]host[:port]/[dir/], or ftps://; a password in it is refused.
Error FromFtpUrl(const std::string& given, bool ftps, Server* server) {
  const std::string scheme = ftps ? "ftps://" : "ftp://";
  size_t start = scheme.size();
  size_t slash = given.find('/', start);
  std::string authority = given.substr(
      start, slash == std::string::npos ? std::string::npos : slash - start);
  std::string path = slash == std::string::npos ? "/" : given.substr(slash);
  size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    std::string userinfo = authority.substr(0, at);
    if (userinfo.find(':') != std::string::npos) {
      return "--server must not carry a password; it comes from "
             "VQRVFY_FTP_PASSWORD, a netrc file or the prompt";
    }
    server->user = userinfo;
    authority = authority.substr(at + 1);
  }
  if (authority.empty()) return "--server " + scheme + " needs a host";
  server->host = HostOf(authority);
  if (path.back() != '/') path += '/';
  server->url = scheme + authority + path;
  return std::nullopt;
}

// A value the command does not take: a usage error.
std::optional<Failed> Refused(Error reason) {
  if (!reason) return std::nullopt;
  return Failed{kExitUsage, *reason};
}

}  // namespace

std::optional<Failed> ResolveServer(const VerifyOptions& o, const std::string& invoked_in,
                                    const std::string& work_dir, Server* server) {
  const std::string& given = o.server;
  if (given.empty()) {
    server->is_default = true;
    if (o.require_tls) {
      return Refused("--require-tls needs an ftp:// server (--server ftp://...)");
    }
    // Whether it is there is the caller's note, not a failure.
    FromFolder(work_dir + "/" + kDefaultServerFolder + "/", server);
    return std::nullopt;
  }
  if (StartsWithNoCase(given, "file://")) return Refused(FromFileUrl(o, server));
  if (StartsWithNoCase(given, "ftp://")) return Refused(FromFtpUrl(given, false, server));
  if (StartsWithNoCase(given, "ftps://")) return Refused(FromFtpUrl(given, true, server));
  if (given.find("://") != std::string::npos) {
    return Refused("--server takes ftp://, ftps:// or file:// URLs, or a folder");
  }
  if (o.require_tls) return Refused(kTlsNeedsFtp);
  const std::string folder = given[0] == '/' ? given : invoked_in + "/" + given;
  FromFolder(folder, server);
  if (IsFolder(folder)) return std::nullopt;
  // The command line is right; the run cannot go on without the folder.
  return Failed{kExitFailed, "the server folder " + folder + " does not exist"};
}

}  // namespace vqrvfy::cli
