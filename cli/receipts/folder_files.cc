#include "cli/receipts/folder_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/files/file_words.h"
#include "cli/files/regular_file.h"
#include "cli/output/shell_word.h"
#include "cli/receipts/attempt_id.h"
#include "cli/receipts/receipts_folder.h"

namespace vqrvfy::cli {
namespace {

constexpr mode_t kFileMode = 0644;

std::string Failed(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

// Writes all of `bytes`, resuming after a signal; false with errno set when
// a write fails (a short write with no error is taken as a full disk).
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

// The thing at `name` when it could not be opened as a regular file of
// this user's: described, or the system's reason.
std::string OpenFailed(int dir_fd, const std::string& name, const std::string& path,
                       const std::string& what) {
  const int error = errno;
  struct stat st;
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (Error e = NotOwnClosed(dir_fd, name, path, st, "regular file")) return *e;
  }
  errno = error;
  return Failed(what, path);
}

// The last byte of the file `name` that `st` describes, read through a
// descriptor of its own (the ledger's is opened for writing only); a line
// break where it cannot be read, so that nothing is added.
char LastByte(int dir_fd, const std::string& name, const struct stat& st) {
  OwnedFd fd(::openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat now;
  char last = '\n';
  if (fd.get() < 0 || ::fstat(fd.get(), &now) != 0 || now.st_dev != st.st_dev ||
      now.st_ino != st.st_ino || ::pread(fd.get(), &last, 1, st.st_size - 1) != 1) {
    return '\n';
  }
  return last;
}

}  // namespace

Error NotOwnClosed(int dir_fd, const std::string& name, const std::string& path,
                   const struct stat& st, std::string_view kind) {
  const bool folder = kind == "folder";
  const bool right_kind = folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
  const uid_t me = ::geteuid();
  const std::string owner = UserName(st.st_uid);
  if (!right_kind) {
    const std::string what = S_ISREG(st.st_mode) ? "a regular file" : KindOf(dir_fd, name, st);
    return path + " is " + what + (S_ISLNK(st.st_mode) ? "" : ", not a " + std::string(kind)) +
           " (" + owner + "'s): receipts and the ledger are kept only in a real " +
           std::string(kind) + " of the user's own; move it aside ('mv " + ShellWord(path) +
           " " + ShellWord(path + ".old") + "') so that a new one is made there";
  }
  const std::string mode = ModeText(st.st_mode);
  if (st.st_uid != me) {
    return path + " belongs to " + owner + " (mode " + mode + "), not to " + UserName(me) +
           ", who runs vqrvfy: receipts and the ledger are kept only in a " +
           std::string(kind) + " of the user's own; ask " + owner +
           " to move it aside, or use a working folder of your own";
  }
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    return path + " has mode " + mode + ": others may write " + (folder ? "in " : "") +
           "it, so the receipts and the ledger could be changed by them; run 'chmod go-w " +
           ShellWord(path) + "' (it is " + owner + "'s) and look over what it holds";
  }
  return std::nullopt;
}

Error ReplaceFileAt(int dir_fd, const std::string& folder, const std::string& name,
                    std::string_view bytes) {
  const std::string temporary = name + ".tmp-" + RandomHex8();
  const std::string path = folder + "/" + name;
  OwnedFd fd(::openat(dir_fd, temporary.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
  if (fd.get() < 0) return Failed("write a temporary file for", path);
  Error why;
  // The umask decides nothing here: every receipt is the same to read.
  if (::fchmod(fd.get(), kFileMode) != 0) {
    why = Failed("set the mode of", path);
  } else if (!WriteAll(fd.get(), bytes)) {
    why = Failed("write", path);
  } else if (::fsync(fd.get()) != 0) {
    why = Failed("sync", path);
  } else if (::renameat(dir_fd, temporary.c_str(), dir_fd, name.c_str()) != 0) {
    why = Failed("put in place", path);
  }
  if (why) ::unlinkat(dir_fd, temporary.c_str(), 0);
  return why;
}

Error SyncFolder(int dir_fd, const std::string& folder) {
  if (::fsync(dir_fd) != 0) return Failed("sync the folder", folder);
  return std::nullopt;
}

Error AppendLineAt(int dir_fd, const std::string& folder, const std::string& name,
                   std::string_view line) {
  const std::string path = folder + "/" + name;
  // O_NONBLOCK: a FIFO planted at the name fails the open instead of
  // waiting for a reader.
  OwnedFd fd(::openat(dir_fd, name.c_str(),
                      O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                      kFileMode));
  if (fd.get() < 0) return OpenFailed(dir_fd, name, path, "open");
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return Failed("read", path);
  // A new (empty) ledger took its mode from the umask: it is set as every
  // ledger's, before anything is in it.
  if (st.st_size == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
      (st.st_mode & 07777) != kFileMode) {
    if (::fchmod(fd.get(), kFileMode) != 0) return Failed("set the mode of", path);
    st.st_mode = (st.st_mode & ~07777) | kFileMode;
  }
  if (Error e = NotOwnClosed(dir_fd, name, path, st, "regular file")) return e;
  std::string whole(line);
  if (st.st_size > 0 && LastByte(dir_fd, name, st) != '\n') whole.insert(0, "\n");
  ssize_t n;
  do {
    n = ::write(fd.get(), whole.data(), whole.size());
  } while (n < 0 && errno == EINTR);
  if (n != ssize_t(whole.size())) {
    if (n >= 0) errno = ENOSPC;
    std::string why = Failed("write to", path);
    // A piece of a line would make the next line unreadable too.
    if (n > 0 && ::ftruncate(fd.get(), st.st_size) != 0) {
      why += " (and the part written could not be taken back)";
    }
    return why;
  }
  if (::fsync(fd.get()) != 0) return Failed("sync", path);
  if (st.st_size == 0) return SyncFolder(dir_fd, folder);
  return std::nullopt;
}

Error ReadFileAt(int dir_fd, const std::string& folder, const std::string& name,
                 size_t max_bytes, std::string* bytes, bool* missing) {
  bytes->clear();
  *missing = false;
  const std::string path = folder + "/" + name;
  OwnedFd fd(::openat(dir_fd, name.c_str(),
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) {
      *missing = true;
      return std::nullopt;
    }
    return OpenFailed(dir_fd, name, path, "read");
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return Failed("read", path);
  if (!S_ISREG(st.st_mode)) return NotOwnClosed(dir_fd, name, path, st, "regular file");
  if (uint64_t(st.st_size) > max_bytes) {
    return path + " is " + std::to_string(st.st_size) + " bytes long, more than the " +
           std::to_string(max_bytes) + " bytes it may hold";
  }
  bytes->resize(size_t(st.st_size));
  size_t got = 0;
  if (Error e = ReadFull(fd.get(), path, bytes->data(), bytes->size(), &got)) return e;
  bytes->resize(got);
  return std::nullopt;
}

}  // namespace vqrvfy::cli
