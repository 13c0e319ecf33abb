/*
 * Turns user ids and modes into message text.
 */
#include "cli/files/file_words.h"

#include <pwd.h>

#include <cstdio>

namespace vqrvfy::cli {

std::string UserName(uid_t uid) {
  if (const passwd* pw = ::getpwuid(uid)) return pw->pw_name;
  return std::to_string(uid);
}

std::string ModeText(mode_t mode) {
  char text[8];
  // The mask drops the file type bits: 0100644 gives "0644".
  std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
  return text;
}

}  // namespace vqrvfy::cli
