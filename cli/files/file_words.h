// A file or folder in the words the command's refusals use: whose it is,
// its mode, what kind of thing stands at a name.
#ifndef VQRVFY_CLI_FILES_FILE_WORDS_H_
#define VQRVFY_CLI_FILES_FILE_WORDS_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace vqrvfy::cli {

// The user's name, or the number where it has none.
std::string UserName(uid_t uid);

// The permission bits in octal: "0755".
std::string ModeText(mode_t mode);

// What `name` (relative to dir_fd, or AT_FDCWD) is when it is no regular
// file, given its lstat: "a symbolic link to /x", "a FIFO (a named pipe)",
// "a folder", "a socket", "a device"; "not a regular file" otherwise.
std::string KindOf(int dir_fd, const std::string& name, const struct stat& st);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_FILES_FILE_WORDS_H_
