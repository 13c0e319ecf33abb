/*
 * Splits a session URL into the parts of an FtpTarget and turns a target back into text for
 * display. ParseFtpUrl strips the scheme, then passes the rest of a file URL to DecodePath; any
 * other URL is cut at its first slash into an authority for ValidAuthority and a path for
 * DecodePath. Splitting host from port afterwards repeats no checks, so it depends on
 * ValidAuthority having passed.
 */
#include "fein/ftp_url.h"

#include <cstring>

#include "common/chars/ascii.h"
#include "layout/digits.h"

namespace vqrvfy {
namespace {

// Leaves *s untouched on a mismatch, so ParseFtpUrl can try the next scheme on the same text.
bool TakePrefix(std::string_view* s, std::string_view prefix) {
  if (!StartsWithNoCase(*s, prefix)) return false;
  s->remove_prefix(prefix.size());
  return true;
}

// A URL path ("/" or "/a/b/"), percent-escapes decoded into *decoded. Only
// the characters a URL path may hold; no control character once decoded.
bool DecodePath(std::string_view path, std::string* decoded) {
  // The slashes are tested before decoding, so an escaped one does not count: "/a%2F" is refused.
  if (path.empty() || path.front() != '/' || path.back() != '/') return false;
  decoded->clear();
  for (size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c == '%') {
      if (i + 2 >= path.size()) return false;
      int hi = HexValue(path[i + 1]), lo = HexValue(path[i + 2]);
      if (hi < 0 || lo < 0) return false;
      // %20 gives 2 * 16 + 0 = 32, a space. An escape can also carry a printable character that is
      // refused raw, such as %3F for '?'.
      c = char(hi * 16 + lo);
      if (IsAsciiControl(static_cast<unsigned char>(c))) return false;
      i += 2;
    } else if (!IsAsciiAlnum(c) && !std::strchr("-._~!$&'()*+,;=:@/", c)) {
      return false;
    }
    *decoded += c;
  }
  return true;
}

bool ValidPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  uint64_t value = 0;
  if (!ParseDigits(port, &value)) return false;
  // Five digits can still be too large, as 65536 is, and 0 is kept to mean that the URL names no
  // port.
  return value >= 1 && value <= 65535;
}

// host[:port], the host a name, an IPv4 address or a bracketed IPv6 one.
bool ValidAuthority(std::string_view a) {
  std::string_view host = a, port;
  if (!a.empty() && a.front() == '[') {
    size_t close = a.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    for (char c : a.substr(1, close - 1)) {
      if (HexValue(c) < 0 && c != ':' && c != '.') return false;
    }
    std::string_view rest = a.substr(close + 1);
    if (rest.empty()) return true;
    return rest.front() == ':' && ValidPort(rest.substr(1));
  }
  size_t colon = a.find(':');
  if (colon != std::string_view::npos) {
    host = a.substr(0, colon);
    port = a.substr(colon + 1);
    if (!ValidPort(port)) return false;
  }
  if (host.empty()) return false;
  for (char c : host) {
    if (!IsAsciiAlnum(c) && c != '-' && c != '.' && c != '_') return false;
  }
  return true;
}

}  // namespace

bool ParseFtpUrl(std::string_view url, FtpTarget* target) {
  // Has to run before DecodePath, whose strchr also matches the terminating NUL and would let a
  // raw NUL through.
  if (HasControlCharacter(url)) return false;
  std::string_view rest = url;
  std::string scheme;
  if (TakePrefix(&rest, "ftp://")) {
    target->scheme = FtpScheme::kFtp;
    scheme = "ftp://";
  } else if (TakePrefix(&rest, "ftps://")) {
    target->scheme = FtpScheme::kFtps;
    scheme = "ftps://";
  } else if (TakePrefix(&rest, "file://")) {
    target->scheme = FtpScheme::kFile;
  } else {
    return false;
  }

  std::string decoded;
  if (target->scheme == FtpScheme::kFile) {
    if (!DecodePath(rest, &decoded)) return false;
#ifdef _WIN32
    // file:///C:/dir/ names the folder C:/dir/.
    if (decoded.size() >= 4 && decoded[2] == ':' && decoded[3] == '/') {
      decoded.erase(0, 1);
    }
#endif
    target->folder = decoded;
    target->url.clear();
    target->host.clear();
    target->port = 0;
    target->path.clear();
    return true;
  }

  size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  std::string_view authority = rest.substr(0, slash);
  if (!ValidAuthority(authority)) return false;
  if (!DecodePath(rest.substr(slash), &decoded)) return false;
  target->url = scheme + std::string(rest);
  target->folder.clear();
  // The authority is valid: a bracketed IPv6 host or one without colons,
  // then an optional ":port".
  size_t host_end = authority.front() == '[' ? authority.find(']') + 1
                                             : authority.find(':');
  // Without a port, host_end is npos for a plain host and the full length for "[::1]"; substr then
  // takes everything, and the port stays 0.
  std::string_view host = authority.substr(0, host_end);
  if (host.front() == '[') host = host.substr(1, host.size() - 2);
  target->host = std::string(host);
  target->port = 0;
  if (host_end < authority.size()) {
    // "2121" builds up as 2, 21, 212, 2121; ValidPort has already capped the value at 65535.
    for (char c : authority.substr(host_end + 1)) {
      target->port = target->port * 10 + (c - '0');
    }
  }
  target->path = decoded;
  return true;
}

std::string DescribeTarget(const FtpTarget& target) {
  if (target.scheme == FtpScheme::kFile) {
    return (target.folder.empty() || target.folder.front() != '/' ? "file:///"
                                                                  : "file://") +
           target.folder;
  }
  std::string out = target.scheme == FtpScheme::kFtps ? "ftps://" : "ftp://";
  // ValidAuthority admits a colon in a host only inside brackets, so a colon here marks an IPv6
  // address.
  bool v6 = target.host.find(':') != std::string::npos;
  out += v6 ? "[" + target.host + "]" : target.host;
  if (target.port != 0) out += ":" + std::to_string(target.port);
  return out + target.path;
}

}  // namespace vqrvfy
