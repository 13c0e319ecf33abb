#include "tools/work_dir.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/command_line.h"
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

int HoldWorkDir(const std::string& work_dir, std::string* error) {
  switch (VqrvfyHoldFolder()) {
    case VQRVFY_HOLD_OK:
      return kExitOk;
    case VQRVFY_HOLD_BUSY:
      *error = "another verification is running in " + work_dir +
               " (it holds VQRVFY.LCK there); try again when it has finished";
      return kExitFailed;
    default:
      *error = "cannot open the lock file " + work_dir + "/VQRVFY.LCK: " +
               std::strerror(errno);
      return kExitFailed;
  }
}

}  // namespace vqrvfy::cli
