#include "cli/submit/send/send_target.h"

#include <cstring>
#include <string_view>

#include "cli/args/command_line.h"
#include "cli/submit/send/send_url.h"
#include "common/chars/ascii.h"
#include "layout/digits.h"
#include "platform/error.h"

namespace vqrvfy::cli {
namespace {

constexpr char kTakes[] =
    "--send-to takes ftp://host/folder/NAME, ftps://host/folder/NAME, "
    "file:///folder/NAME or a bare NAME for the folder of --server";

// Percent-escapes decoded. Refused: a bad escape, a control character raw
// or encoded (it would end an FTP command and start another).
Error Decoded(std::string_view text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      int hi = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
      int lo = hi >= 0 ? HexValue(text[i + 2]) : -1;
      if (hi < 0 || lo < 0) return "a '%' must start an escape of two hex digits (%27)";
      c = char(hi * 16 + lo);
      i += 2;
    }
    if (IsAsciiControl(static_cast<unsigned char>(c))) {
      return "--send-to must not hold a control character, written or percent-encoded";
    }
    *out += c;
  }
  return std::nullopt;
}

bool ValidPort(std::string_view digits, int* port) {
  uint64_t value = 0;
  if (digits.empty() || digits.size() > 5 || !ParseDigits(digits, &value)) return false;
  if (value < 1 || value > 65535) return false;
  *port = int(value);
  return true;
}

// host[:port]: a name, an IPv4 address or a bracketed IPv6 one.
Error TakeAuthority(std::string_view a, SendTarget* t) {
  std::string_view host = a, port;
  if (!a.empty() && a.front() == '[') {
    size_t close = a.find(']');
    if (close == std::string_view::npos || close == 1) return "a bad IPv6 address";
    host = a.substr(1, close - 1);
    for (char c : host) {
      if (HexValue(c) < 0 && c != ':' && c != '.') return "a bad IPv6 address";
    }
    std::string_view rest = a.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return "a bad host";
    if (!rest.empty()) port = rest.substr(1);
    if (!rest.empty() && !ValidPort(port, &t->port)) return "a port from 1 to 65535";
  } else {
    size_t colon = a.find(':');
    if (colon != std::string_view::npos) {
      host = a.substr(0, colon);
      if (!ValidPort(a.substr(colon + 1), &t->port)) return "a port from 1 to 65535";
    }
    if (host.empty()) return "a host";
    for (char c : host) {
      if (!IsAsciiAlnum(c) && c != '-' && c != '.' && c != '_') return "a bad host name";
    }
  }
  t->host = std::string(host);
  return std::nullopt;
}

// The decoded path split at its last '/' into folder and name.
Error TakePath(const std::string& path, SendTarget* t) {
  size_t slash = path.rfind('/');
  t->folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  t->name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (t->name.empty()) return "a file name after the folder (the path ends in '/')";
  if (t->name == "." || t->name == "..") return "a file name, not '.' or '..'";
  return std::nullopt;
}

// A dataset name in quotes is fully qualified on the agency's host: no
// folder holds a temporary beside it. In a drop folder a quote is only a
// character of the name.
void MarkQuoted(SendTarget* t) {
  t->quoted = t->scheme != SendScheme::kFile && t->name.size() >= 2 &&
              t->name.front() == '\'' && t->name.back() == '\'';
}

// ftp:// or ftps://[user@]host[:port]/path, the path relative to the login
// folder (an absolute one starts with %2F).
Error FromFtpUrl(std::string_view rest, SendTarget* t) {
  t->port = DefaultPort(t->scheme);
  size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? "" : rest.substr(slash + 1);
  size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    if (userinfo.find(':') != std::string_view::npos) {
      // Not repeated: what follows the ':' is a password.
      return "--send-to must not carry a password; it comes from VQRVFY_FTP_PASSWORD, "
             "a netrc file or the prompt";
    }
    if (Error e = Decoded(userinfo, &t->user)) return e;
    if (t->user.empty()) return "--send-to names an empty user before '@'";
    authority = authority.substr(at + 1);
  }
  if (Error e = TakeAuthority(authority, t)) return "--send-to needs " + *e;
  std::string decoded;
  if (Error e = Decoded(path, &decoded)) return e;
  if (Error e = TakePath(decoded, t)) return "--send-to needs " + *e;
  return std::nullopt;
}

Error FromFileUrl(std::string_view rest, SendTarget* t) {
  if (rest.empty() || rest.front() != '/') {
    return "a file:// REMOTE names an absolute folder on this machine: "
           "file:///folder/NAME";
  }
  std::string decoded;
  if (Error e = Decoded(rest, &decoded)) return e;
  if (Error e = TakePath(decoded, t)) return "--send-to needs " + *e;
  return std::nullopt;
}

// A URL: its scheme, and neither query nor fragment, which no FTP path has.
Error FromUrl(std::string_view url, SendTarget* t) {
  std::string_view rest = url;
  if (StartsWithNoCase(url, "ftp://")) {
    t->scheme = SendScheme::kFtp;
    rest.remove_prefix(std::strlen("ftp://"));
  } else if (StartsWithNoCase(url, "ftps://")) {
    t->scheme = SendScheme::kFtps;
    rest.remove_prefix(std::strlen("ftps://"));
  } else if (StartsWithNoCase(url, "file://")) {
    t->scheme = SendScheme::kFile;
    rest.remove_prefix(std::strlen("file://"));
  } else {
    return std::string(kTakes);
  }
  if (rest.find_first_of("?#") != std::string_view::npos) {
    return "--send-to must not hold a query or fragment ('?', '#'); encode them as "
           "%3F and %23 in a name";
  }
  return t->scheme == SendScheme::kFile ? FromFileUrl(rest, t) : FromFtpUrl(rest, t);
}

// A bare name in the folder of --server's URL.
Error FromServer(const std::string& name, const Server& server, SendTarget* t) {
  // The server's URL names a folder; a stand-in name makes it a file URL.
  constexpr char kStandIn[] = "x";
  std::string url = server.url;
  if (url.empty() || url.back() != '/') url += '/';
  if (Error e = FromUrl(url + kStandIn, t)) {
    return "--server's folder cannot take a bare --send-to name (" + *e + ")";
  }
  t->name = name;
  return std::nullopt;
}

Error Parse(const std::string& remote, const Server& server, bool server_given,
            SendTarget* t) {
  if (remote.empty()) return std::string(kTakes);
  if (HasControlCharacter(remote)) {
    return "--send-to must not hold a control character, written or percent-encoded";
  }
  if (remote.find("://") != std::string::npos) return FromUrl(remote, t);
  if (remote.find_first_of("/:") != std::string::npos) return std::string(kTakes);
  // A bare name, taken as written: no escapes.
  if (remote == "." || remote == "..") return "--send-to needs a file name, not '.' or '..'";
  if (!server_given) {
    return "a bare --send-to name needs --server (the folder it goes into); or give "
           "a full URL: ftp://host/folder/NAME";
  }
  return FromServer(remote, server, t);
}

}  // namespace

std::optional<Failed> ParseSendTarget(const std::string& remote, const Server& server,
                                      bool server_given, SendTarget* target) {
  SendTarget t;
  if (Error e = Parse(remote, server, server_given, &t)) return Failed{kExitUsage, *e};
  MarkQuoted(&t);
  t.url = TargetUrl(t, t.name, true);
  *target = t;
  return std::nullopt;
}

}  // namespace vqrvfy::cli
