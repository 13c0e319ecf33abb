// A file of the command's own written whole in place of whatever is at its
// name: the bytes go to an exclusive temporary beside it (O_CREAT|O_EXCL|
// O_NOFOLLOW, so nothing planted at the temporary's name is written
// through), are synced, and the temporary is renamed onto the name, which
// replaces a link there instead of following it; then the folder is synced.
// A reader sees the old file or the new one, never a part.
#ifndef VQRVFY_CLI_FILES_REPLACE_FILE_H_
#define VQRVFY_CLI_FILES_REPLACE_FILE_H_

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/error.h"

namespace vqrvfy::cli {

// Writes bytes as folder/name, created with `mode` (less the umask) and
// owned by this process's user. The reason, naming the file, when it
// cannot; the old file is then as it was, and no temporary is left.
Error ReplaceFile(const std::string& folder, const std::string& name, std::string_view bytes,
                  mode_t mode);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_FILES_REPLACE_FILE_H_
