/*
 * Words a file's owner, mode and kind for messages, falling back to a plainer wording when a
 * lookup fails.
 */
#include "cli/files/file_words.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>

namespace vqrvfy::cli {

std::string UserName(uid_t uid) {
  if (const passwd* pw = ::getpwuid(uid)) return pw->pw_name;
  return std::to_string(uid);
}

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
  return text;
}

std::string KindOf(int dir_fd, const std::string& name, const struct stat& st) {
  if (S_ISLNK(st.st_mode)) {
    std::string target(4096, '\0');
    // readlinkat adds no terminating NUL, so n alone marks the end of the target; a target over
    // 4096 bytes is cut, and a failed read leaves just "a symbolic link".
    ssize_t n = ::readlinkat(dir_fd, name.c_str(), target.data(), target.size());
    return "a symbolic link" + (n > 0 ? " to " + target.substr(0, size_t(n)) : std::string());
  }
  if (S_ISFIFO(st.st_mode)) return "a FIFO (a named pipe)";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  return "not a regular file";
}

}  // namespace vqrvfy::cli
