// What in a working folder this user may not use, and what to do about it:
// the lock file, the upload folder, the folder itself and the files a run
// replaces. Everything comes from what the system says now (the name's
// stat, this process's access to it), never from a dialog's words.
#ifndef VQRVFY_CLI_VERIFY_FOLDER_ACCESS_H_
#define VQRVFY_CLI_VERIFY_FOLDER_ACCESS_H_

#include <optional>
#include <string>

namespace vqrvfy::cli {

struct Obstacle {
  std::string path;   // the file or folder in the way
  std::string owner;  // its owner's user name (the number where it has none)
  std::string mode;   // its permission bits in octal, "0700"
  std::string user;   // who this process runs as
  // One sentence: what it is, whose, its mode, what this user may not do,
  // and what to do ("UPLOAD/ in /tmp/w belongs to root and has mode 0700:
  // user nobody may not create files in it; ask its owner to run ...").
  // For a file a sticky folder keeps, `mode` is the folder's.
  std::string text;
  // The name is of another kind than the file in question (a link, a FIFO,
  // a folder where the lock file should be).
  bool wrong_kind = false;
};

// Why this user cannot open VQRVFY.LCK in work_dir (an absolute path): it
// is no regular file (a link, a FIFO, a folder: wrong_kind), the file may
// not be read, or, where it is missing, the folder may not have files
// created in it. Nothing when none holds.
std::optional<Obstacle> LockFileObstacle(const std::string& work_dir);

// The first thing in work_dir, in the order a run meets them, that this
// user may not use: UPLOAD/ (made or written by every run), then for a
// transfer run the folder itself (FEINTBL.FLE and FTPQDA.CFG are written
// beside their names), and FEINTBL.FLE and UPLOAD/ZELKIFTP.TRN where a
// sticky folder keeps another user's file from being replaced. Nothing
// when all is open to this user.
std::optional<Obstacle> RunObstacle(const std::string& work_dir, bool transfer);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_VERIFY_FOLDER_ACCESS_H_
