#include "cli/files/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace vqrvfy::cli {
namespace {

std::string SystemSaid(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// Six letters and digits, as the module's own temporaries end.
std::string RandomSuffix(std::random_device& random) {
  constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kChars[random() % (sizeof kChars - 1)];
  return suffix;
}

// A new, exclusive temporary beside the name, NAME.tmp-XXXXXX; its path in
// *path.
Error CreateTemporary(const std::string& folder, const std::string& name, mode_t mode,
                      int* fd, std::string* path) {
  std::random_device random;
  // A name someone else holds (a file, a link) is passed over, never opened.
  for (int attempt = 0; attempt < 100; ++attempt) {
    *path = folder + "/" + name + ".tmp-" + RandomSuffix(random);
    *fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (*fd >= 0) return std::nullopt;
    if (errno != EEXIST) return SystemSaid("cannot create " + *path, errno);
  }
  return "cannot create a temporary beside " + folder + "/" + name +
         ": every name tried is taken";
}

Error WriteAll(int fd, const std::string& path, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemSaid("cannot write " + path, errno);
    bytes.remove_prefix(size_t(n));
  }
  return std::nullopt;
}

// The rename itself is made durable by syncing the folder that holds it.
Error SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return SystemSaid("cannot open the folder " + folder, errno);
  Error why;
  if (::fsync(fd) != 0) why = SystemSaid("cannot sync the folder " + folder, errno);
  ::close(fd);
  return why;
}

}  // namespace

Error ReplaceFile(const std::string& folder, const std::string& name, std::string_view bytes,
                  mode_t mode) {
  int fd = -1;
  std::string temporary;
  if (Error e = CreateTemporary(folder, name, mode, &fd, &temporary)) return e;
  Error why = WriteAll(fd, temporary, bytes);
  if (!why && ::fsync(fd) != 0) why = SystemSaid("cannot sync " + temporary, errno);
  if (::close(fd) != 0 && !why) why = SystemSaid("cannot write " + temporary, errno);
  const std::string path = folder + "/" + name;
  if (!why && ::rename(temporary.c_str(), path.c_str()) != 0) {
    why = SystemSaid("cannot rename " + temporary + " onto " + path, errno);
  }
  if (why) {
    ::unlink(temporary.c_str());
    return why;
  }
  return SyncFolder(folder);
}

}  // namespace vqrvfy::cli
