#include "cli/receipts/receipts_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/receipts/folder_files.h"

namespace vqrvfy::cli {
namespace {

constexpr mode_t kFolderMode = 0755;
constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

OwnedFd::~OwnedFd() { reset(-1); }

int OwnedFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void OwnedFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

Error OpenReceiptsFolder(const std::string& folder, bool make, OwnedFd* fd, bool* missing) {
  if (missing != nullptr) *missing = false;
  bool made = false;
  int opened = ::open(folder.c_str(), kOpenFlags);
  if (opened < 0 && errno == ENOENT) {
    if (!make) {
      if (missing != nullptr) *missing = true;
      return std::nullopt;
    }
    // Another run may make it at the same moment: then it is opened and
    // checked as any folder found there.
    if (::mkdir(folder.c_str(), kFolderMode) == 0) {
      made = true;
    } else if (errno != EEXIST) {
      return "cannot make " + folder + ": " + std::strerror(errno);
    }
    opened = ::open(folder.c_str(), kOpenFlags);
  }
  if (opened < 0) {
    const int error = errno;
    struct stat st;
    if ((error == ELOOP || error == ENOTDIR) && ::lstat(folder.c_str(), &st) == 0) {
      if (Error e = NotOwnClosed(AT_FDCWD, folder, folder, st, "folder")) return e;
    }
    return "cannot open " + folder + ": " + std::strerror(error);
  }
  OwnedFd checked(opened);
  struct stat st;
  if (::fstat(opened, &st) != 0) return "cannot read " + folder + ": " + std::strerror(errno);
  // The umask may have taken bits away: the folder is made as every run
  // expects it, whoever made it first.
  if (made && (st.st_mode & 07777) != kFolderMode && st.st_uid == ::geteuid()) {
    if (::fchmod(opened, kFolderMode) != 0 || ::fstat(opened, &st) != 0) {
      return "cannot set the mode of " + folder + ": " + std::strerror(errno);
    }
  }
  if (Error e = NotOwnClosed(AT_FDCWD, folder, folder, st, "folder")) return e;
  fd->reset(checked.release());
  return std::nullopt;
}

}  // namespace vqrvfy::cli
