// The working folder (-C DIR): where FTPQDA.CFG, FEINTBL.FLE and UPLOAD/
// are, and the module's current directory during a run.
#ifndef VQRVFY_CLI_FILES_WORK_DIR_H_
#define VQRVFY_CLI_FILES_WORK_DIR_H_

#include <string>

#include "platform/error.h"

namespace vqrvfy::cli {

// Remembers the folder the command was started in, enters `directory`
// (relative to it; empty: stay) and reports the folder's full path. Paths
// in NETRC, VQRVFY_CA_FILE and VQRVFY_DISPLAY=record:PATH are made
// absolute first, so that they keep naming what they named where the
// command was started. The reason when it cannot.
Error EnterWorkDir(const std::string& directory, std::string* invoked_in,
                   std::string* work_dir);

// Holds the current folder (the module's lock, VQRVFY.LCK) until the
// process ends, so that no other run writes there meanwhile. The reason
// when another run holds it or the lock cannot be had; where this user may
// not open or create the lock file, whose file or folder it is, its mode
// and what to do (cli/verify/folder_access.h).
Error HoldWorkDir(const std::string& work_dir);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_FILES_WORK_DIR_H_
