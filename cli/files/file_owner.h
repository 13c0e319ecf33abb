// Whose a file is and its mode, as the command's messages name them.
#ifndef VQRVFY_CLI_FILES_FILE_OWNER_H_
#define VQRVFY_CLI_FILES_FILE_OWNER_H_

#include <sys/types.h>

#include <string>

namespace vqrvfy::cli {

// The user's name, or the number where the user has none.
std::string OwnerName(uid_t uid);

// The permission bits in octal, four digits: "0644".
std::string OctalMode(mode_t mode);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_FILES_FILE_OWNER_H_
