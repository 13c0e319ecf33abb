/*
 * Moves the process into the working folder and takes the lock that keeps a second verification
 * out of it. EnterWorkDir has to come first, because the lock call is given no path.
 */
#include "tools/work_dir.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    // Only a buffer that is too small is worth another try: 256 bytes grow to 512, then 1024,
    // until the path fits.
    if (errno != ERANGE) return false;
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

Error EnterWorkDir(const std::string& directory, std::string* invoked_in,
                   std::string* work_dir) {
  if (!CurrentDirectory(invoked_in)) {
    return std::string("cannot read the current folder: ") + std::strerror(errno);
  }
  if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
    return "cannot enter the working folder " + directory + ": " + std::strerror(errno);
  }
  // Asked again after the move, so that work_dir is an absolute path even when the given folder
  // was relative.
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
    default:
      return "cannot open the lock file " + work_dir + "/VQRVFY.LCK: " +
             std::strerror(errno);
  }
}

}  // namespace vqrvfy::cli
