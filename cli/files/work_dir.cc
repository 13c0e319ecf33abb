#include "cli/files/work_dir.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/verify/folder_access.h"
#include "vqrvfy.h"

namespace vqrvfy::cli {
namespace {

bool CurrentDirectory(std::string* dir) {
  std::string buf(256, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) {
      *dir = buf.c_str();
      return true;
    }
    if (errno != ERANGE) return false;
    buf.resize(buf.size() * 2);
  }
}

// A relative path in the environment names a file from where the operator
// started the command; once the command has entered the working folder it
// would name another, so it is anchored first.
void AnchorPath(const char* name, const std::string& prefix, const std::string& from) {
  const char* value = std::getenv(name);
  if (value == nullptr || std::strncmp(value, prefix.c_str(), prefix.size()) != 0) return;
  const std::string path = value + prefix.size();
  if (path.empty() || path[0] == '/') return;
  ::setenv(name, (prefix + from + "/" + path).c_str(), 1);
}

}  // namespace

Error EnterWorkDir(const std::string& directory, std::string* invoked_in,
                   std::string* work_dir) {
  if (!CurrentDirectory(invoked_in)) {
    return std::string("cannot read the current folder: ") + std::strerror(errno);
  }
  for (const char* name : {"NETRC", "VQRVFY_CA_FILE"}) AnchorPath(name, "", *invoked_in);
  AnchorPath("VQRVFY_DISPLAY", "record:", *invoked_in);
  if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
    return "cannot enter the working folder " + directory + ": " + std::strerror(errno);
  }
  if (!CurrentDirectory(work_dir)) {
    return std::string("cannot read the working folder: ") + std::strerror(errno);
  }
  return std::nullopt;
}

Error HoldWorkDir(const std::string& work_dir) {
  switch (VqrvfyHoldFolder()) {
    case VQRVFY_HOLD_OK:
      return std::nullopt;
    case VQRVFY_HOLD_BUSY:
      return "another verification is running in " + work_dir +
             " (it holds VQRVFY.LCK there); try again when it has finished";
    default: {
      const int error = errno;
      auto o = LockFileObstacle(work_dir);
      // A name of the wrong kind says what it is; the system's words for it
      // ("Too many levels of symbolic links") would only puzzle.
      if (o && o->wrong_kind) return "cannot use the lock file: " + o->text;
      std::string why = "cannot open the lock file " + work_dir + "/VQRVFY.LCK: " +
                        std::strerror(error);
      if (o) why += " (" + o->text + ")";
      return why;
    }
  }
}

}  // namespace vqrvfy::cli
