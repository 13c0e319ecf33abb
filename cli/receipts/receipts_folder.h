// RECEIPTS/ in a working folder, opened so that every later step works
// relative to the one folder checked: never through a link, only a folder
// of this user's that no one else may write.
#ifndef VQRVFY_CLI_RECEIPTS_RECEIPTS_FOLDER_H_
#define VQRVFY_CLI_RECEIPTS_RECEIPTS_FOLDER_H_

#include <string>

#include "platform/error.h"

namespace vqrvfy::cli {

// A descriptor, closed when it goes.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd();
  int get() const { return fd_; }
  void reset(int fd);
  // Gives the descriptor up, to be closed by the caller.
  int release();

 private:
  int fd_ = -1;
};

// Opens `folder` (work_dir/RECEIPTS) as a folder, never following a link
// at its name. make: where nothing is there, makes it (mode 0755 whatever
// the umask). Refuses, saying what is there, whose it is, its mode and what
// to do, a link, anything but a folder, a folder of another user's, and one
// that group or others may write. *missing (when not make): nothing is
// there; *fd is then left closed and no reason given.
Error OpenReceiptsFolder(const std::string& folder, bool make, OwnedFd* fd,
                         bool* missing = nullptr);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_RECEIPTS_RECEIPTS_FOLDER_H_
