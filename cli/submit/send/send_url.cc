#include "cli/submit/send/send_url.h"

#include "common/chars/spellings.h"

namespace vqrvfy::cli {
namespace {

// Each segment escaped on its own, the '/' between them kept.
std::string EncodedPath(const std::string& path) {
  std::string out;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    AppendEscaped(&out, std::string_view(path).substr(start, slash - start),
                  kUrlNameSpelling);
    if (slash == std::string::npos) return out;
    out += '/';
    start = slash + 1;
  }
}

}  // namespace

int DefaultPort(SendScheme scheme) { return scheme == SendScheme::kFtps ? 990 : 21; }

std::string RemotePath(const SendTarget& target, const std::string& name) {
  return target.folder + name;
}

std::string TargetUrl(const SendTarget& t, const std::string& name, bool with_user) {
  const std::string path = RemotePath(t, name);
  if (t.scheme == SendScheme::kFile) return "file://" + EncodedPath(path);
  std::string url = t.scheme == SendScheme::kFtps ? "ftps://" : "ftp://";
  if (with_user && !t.user.empty()) url += Escaped(t.user, kUrlNameSpelling) + "@";
  url += t.host.find(':') != std::string::npos ? "[" + t.host + "]" : t.host;
  if (t.port != DefaultPort(t.scheme)) url += ":" + std::to_string(t.port);
  url += '/';
  // The URL's path is relative to the login folder; an absolute one starts
  // with an encoded '/'.
  if (!path.empty() && path[0] == '/') return url + "%2F" + EncodedPath(path.substr(1));
  return url + EncodedPath(path);
}

}  // namespace vqrvfy::cli
