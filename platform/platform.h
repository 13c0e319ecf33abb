// The operating-system services the module uses, and nothing else.
//
// One abstract class with an implementation per OS (platform_posix.cc,
// platform_windows.cc; CMake compiles the one for the target), a forwarding
// wrapper for fault injection (PlatformWrapper below), and two test doubles:
// fake_platform.h (settable date, directory and faults over the real
// platform) and memory_platform.h (a whole file system in memory).
// platform_contract_test.cc holds the real and the in-memory one to the same
// cases.
#ifndef VQRVFY_PLATFORM_PLATFORM_H_
#define VQRVFY_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vqrvfy {

// Outcome of a file or folder operation, before the record-file layer turns
// it into a two-character file status.
enum class IoCode {
  kOk,
  kNotFound,    // no file or folder of that name
  kNotRegular,  // exists but is a folder, device, pipe, ...
  kNoSpace,     // the device is full
  kBusy,        // a lock held by another open of the file
  kOther,       // any other failure; see IoResult::error
};

struct IoResult {
  IoCode code = IoCode::kOk;
  int error = 0;  // the OS error number, for messages
  bool ok() const { return code == IoCode::kOk; }
  static IoResult Ok() { return {}; }
};

// The OS's own description of IoResult::error (errno on POSIX, the Win32
// error code on Windows).
std::string OsErrorText(int error);

// The process's own environment variable, "" when unset, whatever platform
// the caller was given: Platform::Default()->Environment(name).
std::string EnvironmentValue(const char* name);

struct Date {
  int year;   // four digits
  int month;  // 1..12
  int day;    // 1..31
};

// A file opened for sequential reading.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Reads up to n bytes into buf; *got == 0 with an ok result is the end.
  virtual IoResult Read(char* buf, size_t n, size_t* got) = 0;
};

// What Inspect tells of a name.
struct FileInfo {
  bool link = false;     // the name is a symbolic link (when not followed)
  bool folder = false;
  bool regular = false;
  uint64_t size = 0;
  uint32_t mode = 0;     // permission bits (POSIX only)
  uint32_t owner = 0;    // user and group (POSIX only)
  uint32_t group = 0;
  // The file itself, however it is named: device and file number (volume
  // serial and file index on Windows); "" where it cannot be told.
  std::string identity;
};

// A file opened for sequential writing. Writes are not buffered here.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Writes all n bytes or fails.
  virtual IoResult Write(const char* data, size_t n) = 0;
  // Forces written data to the device.
  virtual IoResult Sync() = 0;
  virtual IoResult Close() = 0;
  // Gives the file the permission bits of `like`, and its owner and group
  // where the process may set them (most users may not: not a failure).
  virtual IoResult CopyAttributes(const FileInfo& like) = 0;
  // Room for about `bytes` in all, asked for before the first write so that
  // the file system lays the file out at once instead of block by block. A
  // hint: a platform or file system without it writes as usual, and room
  // left unused is given back at Close().
  virtual void Reserve(uint64_t bytes) { (void)bytes; }
};

// An open lock file. The lock, once taken, lasts until the object is
// destroyed or the process ends, however it ends. Destruction unlocks before
// it closes, so a child process that kept a copy of the open (forked
// without exec) does not keep the lock.
class LockFile {
 public:
  virtual ~LockFile() = default;
  // Takes the lock without waiting; kBusy when another open of the same file
  // holds it (in this process or another).
  virtual IoResult TryLock() = 0;
  // The file itself (device and file number), whatever name reached it.
  virtual std::string Identity() const = 0;
};

class Platform {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  virtual ~Platform() = default;

  // The instance for this OS; lives for the whole process.
  static Platform* Default();

  // Today's local date.
  virtual Date Today() = 0;
  // The process's current directory; false when it cannot be read.
  virtual bool CurrentDirectory(std::string* dir) = 0;
  // Creates a folder with the OS's default rights; false on failure,
  // including when it exists already.
  virtual bool CreateDir(const std::string& path) = 0;
  // True when the search for the first entry matching a wildcard pattern
  // ("folder<sep>*.*") finds one. An existing folder always yields ".".
  virtual bool FindFirst(const std::string& pattern) = 0;
  // Blocks the calling thread for ms milliseconds.
  virtual void SleepMillis(uint32_t ms) = 0;
  // The value of an environment variable, "" when unset (or name is null).
  // By default the process environment; on Windows read from the process
  // itself, so that a host's SetEnvironmentVariable takes effect whatever C
  // runtime the host uses.
  virtual std::string Environment(const char* name);
  // What the OS says about an error code from an IoResult; by default
  // OsErrorText.
  virtual std::string ErrorText(int error) { return OsErrorText(error); }

  // Opens a regular file for reading; kNotFound, kNotRegular or kOther.
  virtual IoResult OpenForRead(const std::string& path,
                               std::unique_ptr<ReadableFile>* file) = 0;
  // Creates a new file named `prefix` and a few random characters, never
  // under an existing name and never through a link (O_EXCL, CREATE_NEW).
  // mode: its permission bits, narrowed by the umask (POSIX only).
  virtual IoResult CreateTemporary(const std::string& prefix, uint32_t mode,
                                   std::string* path,
                                   std::unique_ptr<WritableFile>* file) = 0;
  // Opens an existing regular file for writing from its first byte, without
  // emptying it and never through a link.
  virtual IoResult OpenInPlace(const std::string& path,
                               std::unique_ptr<WritableFile>* file) = 0;
  // Replaces `to` with `from` in one step; a link at `to` is replaced, not
  // followed.
  virtual IoResult Rename(const std::string& from, const std::string& to) = 0;
  // Removes a name; a link is removed, never its target.
  virtual IoResult Remove(const std::string& path) = 0;
  // Describes the file at `path`, or the link itself unless follow_link.
  virtual IoResult Inspect(const std::string& path, bool follow_link,
                           FileInfo* info) = 0;
  // The path of the file that the links at `path` lead to.
  virtual IoResult ResolveLink(const std::string& path, std::string* target) = 0;
  // The names in a folder, without "." and "..".
  virtual IoResult ListFolder(const std::string& dir,
                              std::vector<std::string>* names) = 0;
  // Opens the lock file at `path`, creating it when missing; never through
  // a link, never emptied. A file this call creates is readable by every
  // user (0644) whatever the umask; one that exists keeps its mode.
  virtual IoResult OpenLockFile(const std::string& path,
                                std::unique_ptr<LockFile>* lock) = 0;

  // How paths are spelled here: the separator and whether the current
  // directory is upper-cased (case-insensitive file systems only).
  virtual char PathSeparator() const = 0;
  virtual bool UppercaseDirectory() const = 0;
};

// For tests (POSIX): suffixes the OS platform's CreateTemporary tries
// before its random ones, so that a test can plant a name exactly where a
// temporary will go. Not for two threads at once.
void QueueTemporarySuffixesForTests(const std::vector<std::string>& suffixes);

// Removes a name (a link, never its target) at once, from a signal
// handler: async-signal-safe, no allocation. True when it was removed.
bool RemoveNameNow(const char* path);

// Forwards every call to another Platform, so that a test can override just
// the one it wants to fail or observe.
class PlatformWrapper : public Platform {
 public:
  explicit PlatformWrapper(Platform* target) : target_(target) {}
  Platform* target() const { return target_; }

  Date Today() override { return target_->Today(); }
  bool CurrentDirectory(std::string* dir) override {
    return target_->CurrentDirectory(dir);
  }
  bool CreateDir(const std::string& path) override {
    return target_->CreateDir(path);
  }
  bool FindFirst(const std::string& pattern) override {
    return target_->FindFirst(pattern);
  }
  void SleepMillis(uint32_t ms) override { target_->SleepMillis(ms); }
  std::string Environment(const char* name) override {
    return target_->Environment(name);
  }
  IoResult OpenForRead(const std::string& path,
                       std::unique_ptr<ReadableFile>* file) override {
    return target_->OpenForRead(path, file);
  }
  IoResult CreateTemporary(const std::string& prefix, uint32_t mode,
                           std::string* path,
                           std::unique_ptr<WritableFile>* file) override {
    return target_->CreateTemporary(prefix, mode, path, file);
  }
  IoResult OpenInPlace(const std::string& path,
                       std::unique_ptr<WritableFile>* file) override {
    return target_->OpenInPlace(path, file);
  }
  IoResult Rename(const std::string& from, const std::string& to) override {
    return target_->Rename(from, to);
  }
  IoResult Remove(const std::string& path) override {
    return target_->Remove(path);
  }
  IoResult Inspect(const std::string& path, bool follow_link,
                   FileInfo* info) override {
    return target_->Inspect(path, follow_link, info);
  }
  IoResult ResolveLink(const std::string& path, std::string* target) override {
    return target_->ResolveLink(path, target);
  }
  IoResult ListFolder(const std::string& dir,
                      std::vector<std::string>* names) override {
    return target_->ListFolder(dir, names);
  }
  IoResult OpenLockFile(const std::string& path,
                        std::unique_ptr<LockFile>* lock) override {
    return target_->OpenLockFile(path, lock);
  }
  char PathSeparator() const override { return target_->PathSeparator(); }
  bool UppercaseDirectory() const override {
    return target_->UppercaseDirectory();
  }

 private:
  Platform* target_;
};

}  // namespace vqrvfy

#endif  // VQRVFY_PLATFORM_PLATFORM_H_
