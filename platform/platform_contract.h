// The two platforms the contract test holds to the same cases, each with
// what a test needs beyond the Platform interface (links, FIFOs, the
// environment), and the fixture that gives the cases one vocabulary.
#ifndef VQRVFY_PLATFORM_PLATFORM_CONTRACT_H_
#define VQRVFY_PLATFORM_PLATFORM_CONTRACT_H_

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/memory_platform.h"
#include "platform/platform.h"
#include "platform/posix_error.h"

namespace vqrvfy::contract {

// The real platform, in a fresh temporary folder that is the current
// directory for the test's length.
class PosixSubject {
 public:
  PosixSubject() {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "vqrvfy-platform.XXXXXX").string();
    folder_ = ::mkdtemp(tmpl.data()) ? tmpl : "";
    previous_ = std::filesystem::current_path();
    if (folder_.empty() || ::chdir(folder_.c_str()) != 0) std::abort();
  }
  ~PosixSubject() {
    if (umask_before_) ::umask(*umask_before_);
    for (const std::string& name : set_names_) ::unsetenv(name.c_str());
    if (::chdir(previous_.c_str()) != 0) std::abort();
    std::error_code ignored;
    for (const std::string& dir : unwritable_) {
      std::filesystem::permissions(folder_ + "/" + dir, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(folder_, ignored);
  }

  Platform* platform() { return Platform::Default(); }
  bool MakeLink(const std::string& target, const std::string& path) {
    return ::symlink(target.c_str(), path.c_str()) == 0;
  }
  void SetEnvironment(const std::string& name, const char* value) {
    set_names_.push_back(name);
    if (value) ::setenv(name.c_str(), value, 1);
    else ::unsetenv(name.c_str());
  }
  uint32_t Umask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }
  // For the test's length: the process's umask is given back at the end.
  void SetUmask(uint32_t mask) {
    mode_t before = ::umask(mode_t(mask));
    if (!umask_before_) umask_before_ = before;
  }
  bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }
  void QueueSuffixes(const std::vector<std::string>& s) { QueueTemporarySuffixesForTests(s); }
  bool MakeUnwritable(const std::string& dir) {
    unwritable_.push_back(dir);
    return ::chmod(dir.c_str(), 0555) == 0;
  }
  // Why a case cannot be seen here, or null.
  const char* NoFifos() const { return nullptr; }
  const char* NoPermissions() const {
    return ::geteuid() == 0 ? "root writes in any folder" : nullptr;
  }

 private:
  std::string folder_;
  std::string previous_;
  std::vector<std::string> set_names_;
  std::vector<std::string> unwritable_;  // given back their rights at the end
  std::optional<mode_t> umask_before_;
};

// The in-memory platform, in a folder of its own.
class MemorySubject {
 public:
  MemorySubject() {
    if (!memory_.CreateDir("/scratch") || !memory_.ChangeDirectory("/scratch").ok()) {
      std::abort();
    }
  }

  Platform* platform() { return &memory_; }
  bool MakeLink(const std::string& target, const std::string& path) {
    return memory_.MakeLink(target, path).ok();
  }
  void SetEnvironment(const std::string& name, const char* value) {
    if (value) memory_.environment[name] = value;
    else memory_.environment.erase(name);
  }
  uint32_t Umask() { return memory_.umask; }
  void SetUmask(uint32_t mask) { memory_.umask = mask; }
  bool MakeFifo(const std::string&) { return false; }
  void QueueSuffixes(const std::vector<std::string>& s) {
    memory_.next_suffixes.insert(memory_.next_suffixes.end(), s.begin(), s.end());
  }
  bool MakeUnwritable(const std::string&) { return false; }
  const char* NoFifos() const {
    return "the in-memory platform has no FIFOs or devices";
  }
  const char* NoPermissions() const {
    return "the in-memory platform allows every access";
  }

 private:
  MemoryPlatform memory_;
};

inline std::string Said(IoResult r) {
  static const char* const kCodes[] = {"ok", "not found", "not regular",
                                       "no space", "busy", "other"};
  if (r.ok()) return "ok";
  return std::string(kCodes[int(r.code)]) + " (errno " + std::to_string(r.error) +
         ": " + OsErrorText(r.error) + ")";
}

// What the real platform answers for an errno; "ok" for 0.
inline std::string Errno(int error) { return error ? Said(PosixError(error)) : "ok"; }

// One call and the errno it must end with.
struct Case {
  const char* what;
  std::function<IoResult(Platform*)> call;
  int error;
};

template <typename Subject>
class PlatformContract : public ::testing::Test {
 protected:
  // A file put in place as the module does it: a temporary renamed over.
  IoResult Put(const std::string& name, const std::string& bytes) {
    std::string temporary;
    std::unique_ptr<WritableFile> file;
    IoResult r = p->CreateTemporary(name + ".new-", 0644, &temporary, &file);
    if (r.ok()) r = file->Write(bytes.data(), bytes.size());
    if (r.ok()) r = file->Close();
    return r.ok() ? p->Rename(temporary, name) : r;
  }

  // The whole file, read in pieces of `piece` bytes; nullopt on failure.
  std::optional<std::string> Get(const std::string& name, size_t piece = 4096) {
    std::unique_ptr<ReadableFile> file;
    if (!p->OpenForRead(name, &file).ok()) return std::nullopt;
    return ReadAll(file.get(), piece);
  }

  static std::optional<std::string> ReadAll(ReadableFile* file, size_t piece) {
    std::string all, buf(piece, '\0');
    size_t got = 0;
    do {
      if (!file->Read(buf.data(), piece, &got).ok()) return std::nullopt;
      all.append(buf.data(), got);
    } while (got > 0);
    return all;
  }

  std::string Cwd() {
    std::string dir;
    EXPECT_TRUE(p->CurrentDirectory(&dir));
    return dir;
  }

  // file ("abc"), dir/inner ("xyz"), link -> file, dirlink -> dir,
  // dangling -> none, loop -> loop.
  void MakeLandscape() {
    ASSERT_EQ(Said(Put("file", "abc")), "ok");
    ASSERT_TRUE(p->CreateDir("dir"));
    ASSERT_EQ(Said(Put("dir/inner", "xyz")), "ok");
    for (auto [target, name] : {std::pair{"file", "link"}, {"dir", "dirlink"},
                                {"none", "dangling"}, {"loop", "loop"}}) {
      ASSERT_TRUE(subject.MakeLink(target, name)) << name;
    }
  }

  void ExpectAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      EXPECT_EQ(Said(c.call(p)), Errno(c.error)) << c.what;
    }
  }

  Subject subject;
  Platform* p = subject.platform();
};

}  // namespace vqrvfy::contract

#endif  // VQRVFY_PLATFORM_PLATFORM_CONTRACT_H_
