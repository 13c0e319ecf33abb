// A whole file system in memory behind the Platform interface, for fuzzing
// and for tests that should not touch the disk: folders, regular files,
// symbolic links and lock files under '/'-separated paths, a current
// directory, a fixed date and an environment of its own.
//
// It models the POSIX platform: the same IoCode and errno for the same case,
// open files that keep their bytes when their name is replaced or removed,
// locks held per open. platform_contract_test.cc runs both through the same
// cases. Not modelled: permissions (every access is allowed; only a process
// running as root gives files away, as with fchown), devices and FIFOs, hard
// links, a full disk, folder sizes, and time (SleepMillis returns at once).
// Not thread-safe.
#ifndef VQRVFY_PLATFORM_MEMORY_PLATFORM_H_
#define VQRVFY_PLATFORM_MEMORY_PLATFORM_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vqrvfy {

class MemoryPlatform final : public Platform {
 public:
  // Only the root folder "/", which is also the current directory.
  MemoryPlatform();
  ~MemoryPlatform() override;

  // What a test may set at any time.
  Date date{2026, 5, 21};
  std::map<std::string, std::string, std::less<>> environment;
  // When nonzero, no read returns more than this many bytes (short reads,
  // as pipes and network file systems give them).
  size_t read_chunk = 0;
  // Narrows the mode of new files and folders, as the process umask does.
  uint32_t umask = 022;
  // Suffixes CreateTemporary tries before its own: a test's way to make it
  // meet names that are taken.
  std::deque<std::string> next_suffixes;

  // Set-up for tests, each as its POSIX call: chdir; open with O_CREAT and
  // O_TRUNC, then write; a whole read; symlink.
  IoResult ChangeDirectory(const std::string& path);
  IoResult WriteFile(const std::string& path, std::string_view bytes);
  IoResult ReadFile(const std::string& path, std::string* bytes);
  IoResult MakeLink(const std::string& target, const std::string& path);

  Date Today() override { return date; }
  bool CurrentDirectory(std::string* dir) override;
  bool CreateDir(const std::string& path) override;
  bool FindFirst(const std::string& pattern) override;
  void SleepMillis(uint32_t) override {}
  std::string Environment(const char* name) override;
  IoResult OpenForRead(const std::string& path,
                       std::unique_ptr<ReadableFile>* file) override;
  IoResult CreateTemporary(const std::string& prefix, uint32_t mode,
                           std::string* path,
                           std::unique_ptr<WritableFile>* file) override;
  IoResult OpenInPlace(const std::string& path,
                       std::unique_ptr<WritableFile>* file) override;
  IoResult Rename(const std::string& from, const std::string& to) override;
  IoResult Remove(const std::string& path) override;
  IoResult Inspect(const std::string& path, bool follow_link,
                   FileInfo* info) override;
  IoResult ResolveLink(const std::string& path, std::string* target) override;
  IoResult ListFolder(const std::string& dir,
                      std::vector<std::string>* names) override;
  IoResult OpenLockFile(const std::string& path,
                        std::unique_ptr<LockFile>* lock) override;
  char PathSeparator() const override { return '/'; }
  bool UppercaseDirectory() const override { return false; }

  // One file, folder or link; shared with the files open on it.
  struct Node;
  using NodePtr = std::shared_ptr<Node>;

 private:
  int Resolve(const std::string& path, bool follow_last, std::string* out) const;
  int Existing(const std::string& path, bool follow_last, std::string* abs,
               NodePtr* node) const;
  NodePtr Find(const std::string& abs) const;
  NodePtr Add(const std::string& abs, int kind, uint32_t mode);
  std::vector<std::string> Children(const std::string& abs) const;
  int RenameConflict(const std::string& src, const Node& moving,
                     const std::string& dst) const;
  void Move(const std::string& src, const std::string& dst);
  std::string NextSuffix();

  std::map<std::string, NodePtr> nodes_;  // by path from the root, no links
  std::string cwd_ = "/";
  uint64_t next_id_ = 1;
  bool may_give_away_;  // whether CopyAttributes may change the owner
  std::minstd_rand random_;
};

}  // namespace vqrvfy

#endif  // VQRVFY_PLATFORM_MEMORY_PLATFORM_H_
