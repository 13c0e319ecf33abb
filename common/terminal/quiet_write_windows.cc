// Descriptors of the C runtime. The record file is opened in binary mode so
// its lines end in LF alone, as on POSIX; no signal is raised on Windows by a
// closed pipe, so a failed write only loses the text.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "common/terminal/quiet_write.h"

namespace vqrvfy {

int OpenForAppend(const std::string& path, std::string* why) {
  int fd = ::_open(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    *why = std::strerror(errno);
    return -1;
  }
  struct _stat64 st;
  if (::_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
    ::_close(fd);
    *why = "not a regular file";
    return -1;
  }
  return fd;
}

void CloseQuietly(int fd) { ::_close(fd); }

bool WriteQuietly(int fd, std::string_view text) {
  while (!text.empty()) {
    unsigned chunk = text.size() > 0x10000 ? 0x10000 : unsigned(text.size());
    int w = ::_write(fd, text.data(), chunk);
    if (w <= 0) return false;
    text.remove_prefix(size_t(w));
  }
  return true;
}

bool WriteAppended(int fd, std::string_view text) {
  return WriteQuietly(fd, text);
}

}  // namespace vqrvfy
