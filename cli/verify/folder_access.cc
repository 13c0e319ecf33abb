#include "cli/verify/folder_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/files/file_words.h"
#include "cli/output/shell_word.h"
#include "layout/paths.h"

namespace vqrvfy::cli {
namespace {

// "run 'chmod 777 /tmp/w'", or without the outer quotes where the command
// holds quotes of its own.
std::string ToRun(const std::string& command) {
  if (command.find('\'') != std::string::npos) return "run: " + command;
  return "run '" + command + "'";
}

// The system's own answer for this process's effective user and groups
// (ACLs included): 0, or why not (EACCES, EROFS, ...).
int Denied(const std::string& path, int what) {
  return ::faccessat(AT_FDCWD, path.c_str(), what, AT_EACCESS) == 0 ? 0 : errno;
}

Obstacle Describe(const std::string& path, const struct stat& st) {
  return {path, UserName(st.st_uid), ModeText(st.st_mode), UserName(::geteuid()), ""};
}

// `name` names the path in the text ("UPLOAD/ in /tmp/w"); what this user
// may not do, and the change that would let them.
std::optional<Obstacle> Closed(const std::string& path, const std::string& name, int what,
                               const std::string& may_not, const std::string& chmod) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  const int why = Denied(path, what);
  Obstacle o = Describe(path, st);
  if (why == EROFS) {
    o.text = name + " is on a read-only file system: user " + o.user + " may not " +
             may_not + "; use a folder of your own";
    return o;
  }
  if (why != EACCES && why != EPERM) return std::nullopt;
  o.text = name + " belongs to " + o.owner + " and has mode " + o.mode + ": user " +
           o.user + " may not " + may_not + "; ask its owner to " +
           ToRun("chmod " + chmod + " " + ShellWord(path)) + " or use a folder of your own";
  return o;
}

// Every user's runs make and replace files there: a sticky bit would keep
// each from replacing another's, hence 777 and not 1777.
std::optional<Obstacle> FolderClosed(const std::string& path, const std::string& name) {
  return Closed(path, name, W_OK | X_OK, "create files in it", "777");
}

// In a sticky folder only a file's owner (or the folder's) may replace it.
std::optional<Obstacle> NotReplaceable(const std::string& dir, const std::string& name) {
  struct stat folder, file;
  const std::string path = dir + "/" + name;
  const uid_t me = ::geteuid();
  if (me == 0 || ::stat(dir.c_str(), &folder) != 0 || !(folder.st_mode & S_ISVTX) ||
      folder.st_uid == me || ::lstat(path.c_str(), &file) != 0 || file.st_uid == me) {
    return std::nullopt;
  }
  Obstacle o = Describe(path, file);
  o.mode = ModeText(folder.st_mode);
  o.text = path + " belongs to " + o.owner + ", and " + dir + " has mode " + o.mode +
           ": its sticky bit lets only a file's owner replace it, so user " + o.user +
           " may not; ask " + o.owner + " to remove the file (or the folder's owner to " +
           ToRun("chmod -t " + ShellWord(dir)) + ") or use a folder of your own";
  return o;
}

}  // namespace

std::optional<Obstacle> LockFileObstacle(const std::string& work_dir) {
  const std::string path = work_dir + "/VQRVFY.LCK";
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    return FolderClosed(work_dir, "the working folder " + work_dir);
  }
  if (!S_ISREG(st.st_mode)) {
    // Never the file a run makes (an empty regular file, never through a
    // link): someone else's, to be taken away before any run can go on.
    Obstacle o = Describe(path, st);
    o.text = "VQRVFY.LCK in " + work_dir + " is " + KindOf(AT_FDCWD, path, st) + " (" + o.owner +
             "'s), not the lock file vqrvfy makes (an empty regular file): remove it (" +
             ToRun(std::string(S_ISDIR(st.st_mode) ? "rmdir " : "rm ") + ShellWord(path)) +
             ") unless a program of yours needs it there, then run again";
    o.wrong_kind = true;
    return o;
  }
  return Closed(path, "VQRVFY.LCK in " + work_dir, R_OK, "open it", "644");
}

std::optional<Obstacle> RunObstacle(const std::string& work_dir, bool transfer) {
  const std::string upload = work_dir + "/" + kUploadFolderName;
  struct stat st;
  if (::stat(upload.c_str(), &st) != 0) {
    if (auto o = FolderClosed(work_dir, "the working folder " + work_dir)) return o;
  } else if (!S_ISDIR(st.st_mode)) {
    Obstacle o = Describe(upload, st);
    o.text = std::string(kUploadFolderName) + " in " + work_dir +
             " is not a folder, so the upload folder cannot be made there; ask " +
             o.owner + " to remove or rename it or use a folder of your own";
    return o;
  } else if (auto o = FolderClosed(upload, std::string(kUploadFolderName) + "/ in " +
                                               work_dir)) {
    return o;
  }
  if (!transfer) return std::nullopt;
  if (auto o = FolderClosed(work_dir, "the working folder " + work_dir)) return o;
  if (auto o = NotReplaceable(work_dir, kFeinTableFileName)) return o;
  return NotReplaceable(upload, kUploadFileName);
}

}  // namespace vqrvfy::cli
