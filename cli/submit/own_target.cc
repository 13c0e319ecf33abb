/*
 * Compares a file target with the run's own paths by device and inode number, so a different
 * spelling of the same file still matches. The folder is tested first, then whatever already
 * stands at the target name.
 */
#include "cli/submit/own_target.h"

#include <sys/stat.h>

#include "cli/submit/send/send_url.h"

namespace vqrvfy::cli {
namespace {

// False when path cannot be looked at, so an own file that does not exist yet matches nothing.
bool SameFile(const struct stat& a, const std::string& path) {
  struct stat b;
  return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

Error RefuseOwnTarget(const SendTarget& target, const std::vector<std::string>& own_files,
                      const std::vector<std::string>& own_folders) {
  if (target.scheme != SendScheme::kFile) return std::nullopt;
  const std::string path = RemotePath(target, target.name);
  // The folder by identity, however it is spelled (links, "..").
  struct stat folder;
  if (::stat(target.folder.c_str(), &folder) == 0) {
    for (const std::string& own : own_folders) {
      if (SameFile(folder, own)) {
        return "--send-to " + path + " is in " + own + ", a folder of this run's own: " +
               "send to a drop folder of its own";
      }
    }
  }
  struct stat st;
  // With nothing to be found at the target name, there is no own file to replace.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  for (const std::string& own : own_files) {
    if (SameFile(st, own)) {
      return "--send-to " + path + " is " + own +
             ", a file this run reads or writes: a copy onto it would replace it";
    }
  }
  return std::nullopt;
}

}  // namespace vqrvfy::cli
