// One transfer run at a time in a working folder.
//
// A transfer run (the only kind that writes in the folder) holds an OS lock
// on the file VQRVFY.LCK there from start-up to its return; a second run in
// the same folder is refused at once. The lock goes with the process that
// held it, however it ends, so a killed run never blocks the next. A host
// that must keep the folder past the call (to read the upload file, say)
// holds the same lock around its calls, and the module's own runs in that
// folder then go ahead under the host's hold.
#ifndef VQRVFY_RUN_FOLDER_LOCK_H_
#define VQRVFY_RUN_FOLDER_LOCK_H_

#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace vqrvfy {

// Opened without following links; never emptied or removed.
constexpr char kLockFileName[] = "VQRVFY.LCK";

// The outcomes of HoldFolder, as VqrvfyHoldFolder returns them.
constexpr int32_t kHeld = 0;
constexpr int32_t kHeldElsewhere = 1;
constexpr int32_t kNoLockFile = -1;

// The process's hold on its current folder, until ReleaseFolder (a hold on
// another folder is given up first). Not for two threads at once.
int32_t HoldFolder(Platform* platform);
void ReleaseFolder();

// For one transfer run in the current folder: takes the folder's lock into
// *lock, or leaves it empty when this process holds the folder already.
// kBusy when another run holds it; another failure when the lock file
// cannot be opened.
IoResult LockFolderForRun(Platform* platform, std::unique_ptr<LockFile>* lock);

}  // namespace vqrvfy

#endif  // VQRVFY_RUN_FOLDER_LOCK_H_
