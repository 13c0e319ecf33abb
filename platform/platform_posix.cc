// POSIX implementation of the platform layer.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <chrono>
#include <random>
#include <thread>

#include "platform/platform.h"
#include "platform/posix_error.h"

namespace vqrvfy {
namespace {

std::deque<std::string>& QueuedSuffixes() {
  static auto* queued = new std::deque<std::string>;
  return *queued;
}

// Six characters no one can guess ahead of the run (but those a test
// queued).
std::string RandomSuffix() {
  if (!QueuedSuffixes().empty()) {
    std::string next = QueuedSuffixes().front();
    QueuedSuffixes().pop_front();
    return next;
  }
  static constexpr char kChars[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::string out(6, '0');
  for (char& c : out) c = kChars[random() % (sizeof kChars - 1)];
  return out;
}

class PosixReadableFile final : public ReadableFile {
 public:
  explicit PosixReadableFile(int fd) : fd_(fd) {}
  ~PosixReadableFile() override { ::close(fd_); }

  IoResult Read(char* buf, size_t n, size_t* got) override {
    for (;;) {
      ssize_t r = ::read(fd_, buf, n);
      if (r >= 0) {
        *got = static_cast<size_t>(r);
        return IoResult::Ok();
      }
      if (errno != EINTR) {
        *got = 0;
        return PosixError(errno);
      }
    }
  }

 private:
  int fd_;
};

class PosixWritableFile final : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}
  ~PosixWritableFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  IoResult Write(const char* data, size_t n) override {
    while (n > 0) {
      ssize_t w = ::write(fd_, data, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        return PosixError(errno);
      }
      data += w;
      n -= static_cast<size_t>(w);
      written_ += static_cast<uint64_t>(w);
    }
    return IoResult::Ok();
  }

  IoResult Sync() override {
    // A device such as /dev/full cannot be synced; that is not a failure of
    // the data already written.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
      return PosixError(errno);
    }
    return IoResult::Ok();
  }

  IoResult Close() override {
    int fd = fd_;
    fd_ = -1;
    // Truncating to the size written frees the reserved blocks past it.
    if (reserved_ > written_ && ::ftruncate(fd, off_t(written_)) != 0) {
      int error = errno;
      ::close(fd);
      return PosixError(error);
    }
    if (::close(fd) != 0 && errno != EINTR) return PosixError(errno);
    return IoResult::Ok();
  }

  IoResult CopyAttributes(const FileInfo& like) override {
    // Only root may give a file away; anyone else keeps the file as theirs.
    if (::fchown(fd_, like.owner, like.group) != 0 && errno != EPERM) {
      return PosixError(errno);
    }
    if (::fchmod(fd_, mode_t(like.mode & 07777)) != 0) return PosixError(errno);
    return IoResult::Ok();
  }

  void Reserve(uint64_t bytes) override {
#ifdef __linux__
    // The size stays what is written; a file system without fallocate, or
    // without the room, says so here and the writes go on as they would.
    if (bytes <= written_) return;
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes)) == 0) {
      reserved_ = std::max(reserved_, bytes);
    } else if (errno == ENOSPC) {
      // ext4 keeps what it took before it ran out: a full disk must not
      // stay fuller for the asking.
      ::ftruncate(fd_, off_t(written_));
    }
#else
    (void)bytes;
#endif
  }

 private:
  int fd_;
  uint64_t written_ = 0;
  uint64_t reserved_ = 0;
};

class PosixLockFile final : public LockFile {
 public:
  PosixLockFile(int fd, const struct stat& st) : fd_(fd), st_(st) {}
  // Unlocked before it is closed: a child forked meanwhile holds a copy of
  // the descriptor, and a flock lasts while any copy is open, so a close
  // alone would leave the folder locked until that child ends. Only by the
  // process that took the lock: the lock is the open's, shared with such a
  // child, and a child letting go of its copy must not free its parent's.
  ~PosixLockFile() override {
    if (locked_by_ == ::getpid()) ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }

  // flock, not fcntl: an fcntl lock would go when any other descriptor of
  // the file in this process is closed, such as the one a second look at
  // the lock opens.
  IoResult TryLock() override {
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        locked_by_ = ::getpid();
        return IoResult::Ok();
      }
      if (errno != EINTR) return PosixError(errno);
    }
  }

  std::string Identity() const override {
    return std::to_string(st_.st_dev) + ":" + std::to_string(st_.st_ino);
  }

 private:
  int fd_;
  struct stat st_;
  pid_t locked_by_ = 0;  // the process that took the lock, or none
};

// Readable by every user: a lock needs no more than a read-only open.
constexpr mode_t kLockFileMode = 0644;

// Opens the lock file read-only, never through a link, and says whether
// this call created it. Read-only: a lock needs no more, and a folder the
// runner may not write can still hold a lock file someone made for it.
// O_NONBLOCK keeps a planted FIFO from hanging the run. -1 with errno on
// failure.
int OpenOrCreateLockFile(const std::string& path, bool* created) {
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  // A name removed between the two opens is tried again, a few times.
  for (int tries = 0; tries < 8; ++tries) {
    int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, kLockFileMode);
    if (fd >= 0) {
      *created = true;
      return fd;
    }
    if (errno == EINTR) continue;
    if (errno != EEXIST) return -1;
    fd = ::open(path.c_str(), kFlags);
    if (fd >= 0 || (errno != ENOENT && errno != EINTR)) return fd;
  }
  return -1;
}

class PosixPlatform final : public Platform {
 public:
  Date Today() override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }

  bool CurrentDirectory(std::string* dir) override {
    char buf[4096];
    if (::getcwd(buf, sizeof buf) == nullptr) return false;
    *dir = buf;
    return true;
  }

  bool CreateDir(const std::string& path) override {
    return ::mkdir(path.c_str(), 0777) == 0;
  }

  bool FindFirst(const std::string& pattern) override {
    size_t cut = pattern.find_last_of('/');
    std::string dir(cut == std::string::npos ? std::string(".")
                    : cut == 0              ? std::string("/")
                                            : pattern.substr(0, cut));
    std::string name(cut == std::string::npos ? pattern : pattern.substr(cut + 1));
    // On Windows "*.*" matches every name, dots or not.
    const char* match = name == "*.*" ? "*" : name.c_str();
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return false;
    bool found = false;
    while (dirent* e = ::readdir(d)) {
      if (::fnmatch(match, e->d_name, 0) == 0) {
        found = true;
        break;
      }
    }
    ::closedir(d);
    return found;
  }

  void SleepMillis(uint32_t ms) override {
    // A relative sleep: absolute monotonic waits misbehave under faketime.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }

  IoResult OpenForRead(const std::string& path,
                       std::unique_ptr<ReadableFile>* file) override {
    // O_NONBLOCK: a FIFO planted under the name must not hang the run.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return PosixError(errno);
    // open() of a folder succeeds here; only regular files are records.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return {IoCode::kNotRegular, EISDIR};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    file->reset(new PosixReadableFile(fd));
    return IoResult::Ok();
  }

  IoResult CreateTemporary(const std::string& prefix, uint32_t mode,
                           std::string* path,
                           std::unique_ptr<WritableFile>* file) override {
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = prefix + RandomSuffix();
      int fd = ::open(name.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      mode_t(mode & 0777));
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) return PosixError(errno);
      *path = name;
      file->reset(new PosixWritableFile(fd));
      return IoResult::Ok();
    }
    return PosixError(EEXIST);
  }

  IoResult OpenInPlace(const std::string& path,
                       std::unique_ptr<WritableFile>* file) override {
    int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return PosixError(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return {IoCode::kNotRegular, EISDIR};
    }
    file->reset(new PosixWritableFile(fd));
    return IoResult::Ok();
  }

  IoResult Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return PosixError(errno);
    return IoResult::Ok();
  }

  IoResult Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return PosixError(errno);
    return IoResult::Ok();
  }

  IoResult Inspect(const std::string& path, bool follow_link,
                   FileInfo* info) override {
    struct stat st;
    int r = follow_link ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (r != 0) return PosixError(errno);
    *info = FileInfo{};
    info->link = S_ISLNK(st.st_mode);
    info->folder = S_ISDIR(st.st_mode);
    info->regular = S_ISREG(st.st_mode);
    info->size = uint64_t(st.st_size);
    info->mode = uint32_t(st.st_mode & 07777);
    info->owner = uint32_t(st.st_uid);
    info->group = uint32_t(st.st_gid);
    info->identity = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    return IoResult::Ok();
  }

  IoResult ResolveLink(const std::string& path, std::string* target) override {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return PosixError(errno);
    *target = resolved;
    std::free(resolved);
    return IoResult::Ok();
  }

  IoResult ListFolder(const std::string& dir,
                      std::vector<std::string>* names) override {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return PosixError(errno);
    names->clear();
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names->push_back(name);
    }
    ::closedir(d);
    return IoResult::Ok();
  }

  IoResult OpenLockFile(const std::string& path,
                        std::unique_ptr<LockFile>* lock) override {
    bool created = false;
    int fd = OpenOrCreateLockFile(path, &created);
    if (fd < 0) return PosixError(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return {IoCode::kNotRegular, EISDIR};
    }
    // Every user of a shared folder opens the same lock file, whatever
    // umask its first run had. Only a file this call made is changed: one
    // someone else made keeps the mode they gave it. A file system that
    // keeps no modes (FAT, some shares) refuses; the lock works all the same.
    if (created) (void)::fchmod(fd, kLockFileMode);
    lock->reset(new PosixLockFile(fd, st));
    return IoResult::Ok();
  }

  char PathSeparator() const override { return '/'; }
  bool UppercaseDirectory() const override { return false; }
};

}  // namespace

bool RemoveNameNow(const char* path) { return ::unlink(path) == 0; }

void QueueTemporarySuffixesForTests(const std::vector<std::string>& suffixes) {
  QueuedSuffixes().insert(QueuedSuffixes().end(), suffixes.begin(), suffixes.end());
}

Platform* Platform::Default() {
  static PosixPlatform* instance = new PosixPlatform;
  return instance;
}

std::string OsErrorText(int error) { return std::strerror(error); }

std::string Platform::Environment(const char* name) {
  const char* value = name ? std::getenv(name) : nullptr;
  return value ? value : "";
}

std::string EnvironmentValue(const char* name) {
  return Platform::Default()->Environment(name);
}

}  // namespace vqrvfy
