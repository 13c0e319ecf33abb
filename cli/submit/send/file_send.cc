/*
 * Copies a file into a local folder, and removes a leftover from one. Run opens the folder and
 * keeps its descriptor; Open creates the file inside it, Copy fills, syncs and checks it, and a
 * rename then gives a temporary its final name. An error in these steps goes through Fail, which
 * deletes the name held in written_. Once the file has its final name written_ is empty, so a
 * failed folder sync is reported as sent but not proven and the file stays.
 */
#include "cli/submit/send/file_send.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/submit/send/failed_send.h"
#include "cli/submit/send/hashed_source.h"

namespace vqrvfy::cli {
namespace {

constexpr size_t kChunkBytes = 1 << 20;

std::string SystemError(const std::string& doing, int error) {
  return doing + ": " + std::strerror(error);
}

// Owns one descriptor, with -1 for none. It cannot be copied, because two owners would close the
// same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes it and says whether the last writes were taken.
  int Close() {
    // fd_ is cleared even when close fails, so the destructor does not close a number the system
    // may have given to another file by then.
    int r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

// One write may take fewer bytes than asked: if 4 of 10 are taken, the loop goes on with the last
// 6. A call broken off by a signal is simply tried again.
Error WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return std::string(std::strerror(errno));
    data += w;
    n -= size_t(w);
  }
  return std::nullopt;
}

// Makes one copy per object. It keeps only a reference to the request, which must therefore
// outlive it.
class FolderCopy {
 public:
  explicit FolderCopy(const SendRequest& r)
      : r_(r), source_(r.fd, r.size), folder_(Shown(r.target.folder)) {}
  SendOutcome Run();

 private:
  bool Interrupted() const { return InterruptSet(r_); }
  Error Open(const std::string& name);
  Error Copy(const std::string& name);
  SendOutcome Fail(const std::string& why);

  const SendRequest& r_;
  SendOutcome out_;
  HashedSource source_;
  const std::string folder_;  // as shown
  Descriptor dir_, file_;
  std::string written_;  // the name written, to delete on failure
};

// The temporary is made afresh (O_EXCL) and never through a link; the
// target itself, written straight, must be a regular file of one name: a
// link or a second name planted there would take the bytes elsewhere.
Error FolderCopy::Open(const std::string& name) {
  const bool straight = r_.temporary.empty();
  // O_NONBLOCK: a FIFO planted at the name fails at once instead of waiting.
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (straight ? 0 : O_EXCL);
  // Opened relative to dir_, so the file lands in the folder Run opened even if that folder's path
  // changes meanwhile. A straight send has no O_EXCL and so may open a file that already exists.
  int fd = ::openat(dir_.get(), name.c_str(), flags, 0644);
  // written_ is still empty here, so Fail leaves the earlier file alone.
  if (fd < 0 && errno == EEXIST) {
    return Shown(name) + " is already in " + folder_ +
           ": a leftover of an earlier send? It is not written over";
  }
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    return SystemError("cannot write in the folder " + folder_, errno);
  }
  if (fd < 0) return SystemError("cannot create " + Shown(name) + " in " + folder_, errno);
  file_.reset(fd);
  // From here on, a failure makes Fail delete this name.
  written_ = name;
  struct stat st;
  if (::fstat(fd, &st) != 0) return SystemError("cannot look at " + Shown(name), errno);
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
    written_.clear();  // not ours to delete
    return Shown(name) + " in " + folder_ + " is not a regular file of one name: not written";
  }
  // Emptied only after the checks above; O_TRUNC at the open would have wiped a file before its
  // type and link count were known.
  if (straight && ::ftruncate(fd, 0) != 0) {
    return SystemError("cannot empty " + Shown(name), errno);
  }
  return std::nullopt;
}

// Interrupt and deadline are looked at before each chunk, so they take effect between chunks of at
// most 1 MiB: a file of 2.5 MiB has at least three such points.
Error FolderCopy::Copy(const std::string& name) {
  std::vector<char> buf(kChunkBytes);
  if (Error e = source_.Restart(0)) return e;
  while (source_.position() < r_.size) {
    if (Interrupted()) return std::string("interrupted");
    if (SendClock::now() >= r_.deadline) {
      return std::string("the send's deadline passed (VQRVFY_SEND_DEADLINE_S sets it)");
    }
    size_t got = 0;
    if (Error e = source_.Read(buf.data(), buf.size(), &got)) return e;
    if (Error e = WriteAll(file_.get(), buf.data(), got)) {
      return "cannot write " + Shown(name) + " in " + folder_ + ": " + *e;
    }
    if (r_.progress) r_.progress(source_.position(), r_.size);
  }
  // Synced before Run renames it, so that after a crash the target name does not stand for
  // contents that never reached the disk.
  if (::fsync(file_.get()) != 0) return SystemError("cannot sync " + Shown(name), errno);
  struct stat st;
  if (::fstat(file_.get(), &st) != 0) return SystemError("cannot look at " + Shown(name), errno);
  out_.server_size = uint64_t(st.st_size);
  out_.bytes_sent = source_.position();
  if (uint64_t(st.st_size) != out_.bytes_sent) {
    return "not proven: " + Shown(name) + " holds " + std::to_string(st.st_size) + " bytes, " +
           std::to_string(out_.bytes_sent) + " were written";
  }
  // The hash is of the bytes as sent, so it shows a source that changed after its check even when
  // its length stayed the same.
  if (Error e = source_.Finish(&out_.sha256_sent)) return e;
  if (out_.sha256_sent != r_.expected_sha256) {
    return "not proven: the file changed after its check: the bytes sent hash to " +
           out_.sha256_sent + ", the check found " + Shown(r_.expected_sha256);
  }
  // Closed by hand because some file systems report a failed write only at close, and the
  // destructor would drop that error.
  if (file_.Close() != 0) return SystemError("cannot close " + Shown(name), errno);
  return std::nullopt;
}

SendOutcome FolderCopy::Run() {
  out_.method = "copy";
  out_.tls_version = out_.tls_cipher = "none";
  const bool straight = r_.temporary.empty();
  const std::string name = straight ? r_.target.name : r_.temporary;
  int dir = ::open(r_.target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Fail(SystemError("cannot open the folder " + folder_, errno));
  dir_.reset(dir);
  // Called before the file is created, so the caller knows the name even if the run is killed
  // during the copy.
  if (r_.before_store) r_.before_store(name);
  if (!straight) out_.temporaries.push_back(name);
  ++out_.attempts;
  if (Error e = Open(name)) return Fail(*e);
  if (Error e = Copy(name)) return Fail(*e);
  if (!straight) {
    // The rename replaces an existing file of the target name in one step: a reader finds the old
    // file or the whole new one, not a part.
    if (::renameat(dir_.get(), name.c_str(), dir_.get(), r_.target.name.c_str()) != 0) {
      return Fail(SystemError("cannot rename " + Shown(name) + " to " +
                              Shown(r_.target.name) + " in " + folder_, errno));
    }
    out_.renamed = true;
    out_.temporary = name;
  }
  written_.clear();
  // The new name is on disk only once the folder is synced.
  if (::fsync(dir_.get()) != 0) {
    out_.sent = true;
    out_.error = SystemError("sent, not proven: cannot sync the folder " + folder_, errno);
    return out_;
  }
  out_.sent = out_.proven = true;
  // The proof is the size read back from the copy; the hash was taken over the source's bytes, not
  // read back from the folder.
  out_.proof = Proof::kSize;
  return out_;
}

// The error keeps the first cause, while the result of the deletion goes into cleanup, which is
// not set when there was nothing to delete.
SendOutcome FolderCopy::Fail(const std::string& why) {
  MarkFailed(r_, why, &out_);
  file_.reset(-1);
  if (!written_.empty()) {
    if (::unlinkat(dir_.get(), written_.c_str(), 0) == 0) {
      out_.cleanup = "deleted " + Shown(written_) + " from " + folder_;
    } else {
      out_.cleanup = SystemError(Shown(written_) + " is left in " + folder_ +
                                 "; it could not be deleted", errno);
    }
  }
  return out_;
}

}  // namespace

SendOutcome CopyToFolder(const SendRequest& request) { return FolderCopy(request).Run(); }

// A limit of 0 means no limit. With 5000, a file of 4999 bytes is deleted and one of 5000 is kept.
RemoveOutcome RemoveFromFolder(const SendTarget& target, const std::string& name,
                               uint64_t only_if_smaller_than) {
  RemoveOutcome out;
  // The name is appended directly, so the folder must end in a slash.
  const std::string path = target.folder + name, shown = Shown(path);
  struct stat st;
  // lstat looks at a link itself instead of what it leads to, so a link falls under the case of
  // not being a regular file below.
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
    out.absent = true;
    out.said = "nothing was left under " + shown;
    return out;
  }
  if (::lstat(path.c_str(), &st) != 0) {
    out.said = SystemError("cannot look at " + shown, errno);
  } else if (!S_ISREG(st.st_mode)) {
    out.said = shown + " is not a regular file; it is left as it is";
  } else if (only_if_smaller_than > 0 && uint64_t(st.st_size) >= only_if_smaller_than) {
    out.said = shown + " is left: it holds " + std::to_string(st.st_size) +
               " bytes, as many as the whole file";
  } else if (::unlink(path.c_str()) != 0) {
    out.said = SystemError("cannot delete " + shown, errno);
  } else {
    out.removed = true;
    out.said = "deleted " + shown;
  }
  return out;
}

}  // namespace vqrvfy::cli
