#include "cli/settings/settings_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace vqrvfy::cli {
namespace {

// The links' own limit (Linux follows at most 40 in one path).
constexpr int kMaxHops = 40;

bool ReadLink(const std::string& path, std::string* text) {
  char buf[PATH_MAX];
  ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
  if (n < 0) return false;
  text->assign(buf, size_t(n));
  return true;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Canonical(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string out = resolved;
  std::free(resolved);
  return out;
}

// The name a chain of links ends at when realpath cannot reach it: each
// link's text taken relative to its own folder, as the system does.
std::string MissingEnd(const std::string& path) {
  std::string at = path;
  std::string text;
  for (int hop = 0; hop < kMaxHops && ReadLink(at, &text); ++hop) {
    at = !text.empty() && text[0] == '/' ? text : FolderOf(at) + "/" + text;
  }
  // Spelled from its folder's real path where that folder exists.
  std::string folder = Canonical(FolderOf(at));
  if (folder.empty()) return at;
  return (folder == "/" ? "" : folder) + at.substr(at.rfind('/'));
}

}  // namespace

LinkAtName LookAtLink(const std::string& path) {
  LinkAtName link;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return link;
  link.is_link = true;
  link.target = Canonical(path);
  if (!link.target.empty()) return link;
  if (errno == ENOENT || errno == ENOTDIR) {
    link.dangling = true;
    link.target = MissingEnd(path);
  } else {
    ReadLink(path, &link.target);  // a loop, or a folder we may not search
  }
  return link;
}

Json LinkJson(const LinkAtName& link, std::string_view action) {
  if (!link.is_link) return nullptr;
  Json j;
  j["target"] = JsonText(link.target);
  j["dangling"] = link.dangling;
  j["action"] = JsonText(action);
  return j;
}

}  // namespace vqrvfy::cli
