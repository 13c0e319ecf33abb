#include "run/folder_lock.h"

namespace vqrvfy {
namespace {

std::unique_ptr<LockFile>& HostHold() {
  // Never destroyed: a host may release during its own exit.
  static auto* hold = new std::unique_ptr<LockFile>;
  return *hold;
}

}  // namespace

int32_t HoldFolder(Platform* platform) {
  ReleaseFolder();
  std::unique_ptr<LockFile> lock;
  if (!platform->OpenLockFile(kLockFileName, &lock).ok()) return kNoLockFile;
  IoResult r = lock->TryLock();
  if (r.code == IoCode::kBusy) return kHeldElsewhere;
  if (!r.ok()) return kNoLockFile;
  HostHold() = std::move(lock);
  return kHeld;
}

void ReleaseFolder() { HostHold().reset(); }

IoResult LockFolderForRun(Platform* platform, std::unique_ptr<LockFile>* lock) {
  lock->reset();
  std::unique_ptr<LockFile> file;
  IoResult r = platform->OpenLockFile(kLockFileName, &file);
  if (!r.ok()) return r;
  // The host's hold covers this folder: the same file, reached again. The
  // second open is only closed, which leaves the host's lock as it is.
  const std::unique_ptr<LockFile>& hold = HostHold();
  if (hold != nullptr && hold->Identity() == file->Identity()) {
    return IoResult::Ok();
  }
  r = file->TryLock();
  if (r.ok()) *lock = std::move(file);
  return r;
}

}  // namespace vqrvfy
