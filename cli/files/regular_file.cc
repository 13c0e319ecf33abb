/*
 * Opens and reads files only once they prove to be regular, by a stat before the open and an fstat
 * after it. ReadRegularFile goes through OpenRegularFile, which starts with NotRegularFile, and
 * closes the descriptor itself. After a successful OpenRegularFile the descriptor is the caller's
 * to close or to hand to a RegularFileStream.
 */
#include "cli/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vqrvfy::cli {
namespace {

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string NotAFile(const std::string& path, mode_t mode) {
  return path + " is " + KindOf(mode) + ", not a regular file";
}

}  // namespace

Error NotRegularFile(const std::string& path, bool* missing) {
  if (missing) *missing = false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // Only ENOENT counts as missing; a denied folder or a link loop is an error with *missing
    // false.
    if (missing) *missing = errno == ENOENT;
    return "cannot read " + path + ": " + std::strerror(errno);
  }
  if (S_ISREG(st.st_mode)) return std::nullopt;
  return NotAFile(path, st.st_mode);
}

Error OpenRegularFile(const std::string& path, int* fd, bool* missing) {
  // Looked at before the open too: opening some devices has effects.
  if (Error e = NotRegularFile(path, missing)) return e;
  *fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (*fd < 0) {
    int e = errno;
    if (missing) *missing = e == ENOENT;
    return "cannot read " + path + ": " + std::strerror(e);
  }
  // The name may have changed hands since the stat: the open file decides.
  struct stat st;
  Error why;
  if (::fstat(*fd, &st) != 0) {
    why = "cannot read " + path + ": " + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = NotAFile(path, st.st_mode);
  }
  if (why) {
    ::close(*fd);
    *fd = -1;
  }
  return why;
}

Error ReadRegularFile(const std::string& path, size_t max_bytes, std::string* bytes,
                      bool* missing, uint64_t* size) {
  bytes->clear();
  int fd = -1;
  if (Error e = OpenRegularFile(path, &fd, missing)) return e;
  char buf[65536];
  while (bytes->size() <= max_bytes) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The reason is built before close, which may change errno; *bytes keeps what was read so
      // far.
      Error why = "cannot read " + path + ": " + std::strerror(errno);
      ::close(fd);
      return why;
    }
    if (n == 0) break;
    bytes->append(buf, size_t(n));
  }
  // The last read can overshoot by most of a buffer: with max_bytes 10, a 12-byte file arrives
  // whole and is cut to 11, still over the limit.
  if (bytes->size() > max_bytes + 1) bytes->resize(max_bytes + 1);
  struct stat st;
  if (size) *size = ::fstat(fd, &st) == 0 ? uint64_t(st.st_size) : bytes->size();
  ::close(fd);
  return std::nullopt;
}

void AdviseSequential(int fd) { (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

Error ReadFull(int fd, const std::string& path, char* buf, size_t n, size_t* got) {
  *got = 0;
  while (*got < n) {
    ssize_t r = ::read(fd, buf + *got, n - *got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return "cannot read " + path + ": " + std::strerror(errno);
    // End of file is no error, so callers must compare *got with n to notice a short read.
    if (r == 0) break;
    *got += size_t(r);
  }
  return std::nullopt;
}

RegularFileStream::RegularFileStream(int fd, size_t buffer_size)
    : std::istream(nullptr), buffer_(fd, std::ios::in, buffer_size) {
  // The base is constructed before buffer_, so it starts with no buffer; rdbuf attaches it and
  // clears the error state, which is why badbit is set only afterwards.
  rdbuf(&buffer_);
  if (!buffer_.is_open()) setstate(std::ios::badbit);
}

}  // namespace vqrvfy::cli
