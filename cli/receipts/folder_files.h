// The files in RECEIPTS/, each reached relative to the folder's descriptor
// (OpenReceiptsFolder) and never through a link: written whole under a
// temporary name and renamed, appended one whole line at a time, and read
// only where a regular file stands.
#ifndef VQRVFY_CLI_RECEIPTS_FOLDER_FILES_H_
#define VQRVFY_CLI_RECEIPTS_FOLDER_FILES_H_

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace vqrvfy::cli {

// Writes `bytes` as `name` in the folder: into a temporary of its own
// (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0644), synced, then renamed onto name;
// the temporary is removed when a step fails. `folder` names the folder in
// reasons. The folder itself is not synced (SyncFolder).
Error ReplaceFileAt(int dir_fd, const std::string& folder, const std::string& name,
                    std::string_view bytes);

// Syncs the folder, so that the names renamed into it stay after a crash.
Error SyncFolder(int dir_fd, const std::string& folder);

// Appends `line` (ending in a line break) to `name` with one write, then
// syncs it. The file is opened O_WRONLY|O_APPEND|O_CREAT|O_NOFOLLOW (0644)
// and must be a regular file of this user's that no one else may write;
// one left without a line break at its end (a write cut short) gets one
// first, so that the new line stands alone.
Error AppendLineAt(int dir_fd, const std::string& folder, const std::string& name,
                   std::string_view line);

// The regular file `name` whole into *bytes; a file of more than max_bytes
// is refused. *missing: nothing is there (no reason then, *bytes empty). A
// link, a FIFO or anything else but a regular file is refused unread.
Error ReadFileAt(int dir_fd, const std::string& folder, const std::string& name,
                 size_t max_bytes, std::string* bytes, bool* missing);

// Why the thing at `path` (its lstat or fstat in st) is refused where a
// `kind` ("folder", "regular file") of this user's that no one else may
// write should stand: what it is, whose, its mode and what to do. Nothing
// when it is one. dir_fd and name reach it to read a link's target.
Error NotOwnClosed(int dir_fd, const std::string& name, const std::string& path,
                   const struct stat& st, std::string_view kind);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_RECEIPTS_FOLDER_FILES_H_
