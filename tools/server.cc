#include "tools/server.h"

#include <sys/stat.h>

#include <cstring>

namespace vqrvfy::cli {
namespace {

// Only s is lowered, so prefix must be in lower case. Only ASCII letters are folded, whatever the
// locale.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// A folder path as the path of a file:// URL: bytes a URL path may not
// hold are percent-escaped.
std::string FileUrl(const std::string& folder) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : folder) {
    // The test for 0 is needed because strchr also finds the terminating NUL of its string. A '%'
    // is not in the list, so it becomes %25, and a space becomes %20.
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                 (c >= '0' && c <= '9') ||
                 (c != 0 && std::strchr("-._~!$&'()*+,;=:@/", c) != nullptr);
    if (plain) {
      url += char(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  if (url.back() != '/') url += '/';
  return url;
}

// stat follows links, so a link to a folder counts as one; a stat that fails for whatever reason
// counts as no folder.
bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder must not be empty, since back() is called on it. Reads is_default, which the caller
// must set first: the default folder is allowed to be absent, one the user named is not.
int FromFolder(const std::string& folder, Server* server, std::string* error) {
  server->is_file = true;
  server->folder = folder;
  if (server->folder.back() != '/') server->folder += '/';
  server->url = FileUrl(folder);
  if (!server->is_default && !IsFolder(folder)) {
    *error = "the server folder " + folder + " does not exist";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

int ResolveServer(const VerifyOptions& o, const std::string& invoked_in,
                  const std::string& work_dir, Server* server,
                  std::string* error) {
  const std::string& given = o.server;
  if (given.empty()) {
    server->is_default = true;
    if (o.require_tls) {
      *error = "--require-tls needs an ftp:// server (--server ftp://...)";
      return kExitUsage;
    }
    return FromFolder(work_dir + "/" + kDefaultServerFolder + "/", server, error);
  }
  bool ftp = StartsWithNoCase(given, "ftp://");
  bool ftps = StartsWithNoCase(given, "ftps://");
  if (StartsWithNoCase(given, "file://")) {
    std::string path = given.substr(7);
    if (path.empty() || path[0] != '/') {
      *error = "a file:// server names an absolute folder: file:///folder/";
      return kExitUsage;
    }
    if (o.require_tls) {
      *error = "--require-tls needs an ftp:// server, not a folder";
      return kExitUsage;
    }
    server->is_file = true;
    // Kept as typed: FileUrl would escape it a second time and turn %20 into %2520.
    server->url = given;
    if (server->url.back() != '/') server->url += '/';
    return kExitOk;
  }
  if (!ftp && !ftps) {
    if (given.find("://") != std::string::npos) {
      *error = "--server takes ftp://, ftps:// or file:// URLs, or a folder";
      return kExitUsage;
    }
    if (o.require_tls) {
      *error = "--require-tls needs an ftp:// server, not a folder";
      return kExitUsage;
    }
    std::string folder = given[0] == '/' ? given : invoked_in + "/" + given;
    return FromFolder(folder, server, error);
  }

  size_t start = ftp ? 6 : 7;
  size_t slash = given.find('/', start);
  std::string authority = given.substr(start, slash == std::string::npos
                                                  ? std::string::npos
                                                  : slash - start);
  std::string path = slash == std::string::npos ? "/" : given.substr(slash);
  // The last '@' divides user from host, so a user name may itself hold one.
  size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    std::string userinfo = authority.substr(0, at);
    if (userinfo.find(':') != std::string::npos) {
      *error =
          "--server must not carry a password; it comes from "
          "VQRVFY_FTP_PASSWORD, a netrc file or the prompt";
      return kExitUsage;
    }
    server->user = userinfo;
    authority = authority.substr(at + 1);
  }
  if (authority.empty()) {
    *error = "--server " + std::string(ftp ? "ftp" : "ftps") + ":// needs a host";
    return kExitUsage;
  }
  server->host = authority;
  // The host loses its port, but the URL keeps it. A bracketed address has colons of its own, so
  // it is cut at the bracket instead: "[::1]:2121" gives "::1".
  if (server->host[0] != '[') {
    size_t colon = server->host.find(':');
    if (colon != std::string::npos) server->host.resize(colon);
  } else if (size_t close = server->host.find(']'); close != std::string::npos) {
    server->host = server->host.substr(1, close - 1);
  }
  if (path.back() != '/') path += '/';
  server->url = (ftp ? "ftp://" : "ftps://") + authority + path;
  return kExitOk;
}

}  // namespace vqrvfy::cli
