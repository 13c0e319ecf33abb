#include "tools/work_dir.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/command_line.h"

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

}  // namespace

int EnterWorkDir(const std::string& directory, std::string* invoked_in,
                 std::string* work_dir, std::string* error) {
  if (!CurrentDirectory(invoked_in)) {
    *error = std::string("cannot read the current folder: ") + std::strerror(errno);
    return kExitFailed;
  }
  if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
    *error = "cannot enter the working folder " + directory + ": " +
             std::strerror(errno);
    return kExitFailed;
  }
  if (!CurrentDirectory(work_dir)) {
    *error = std::string("cannot read the working folder: ") + std::strerror(errno);
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace vqrvfy::cli
