// Test double for the platform layer: a settable date, current directory and
// path style, a list of the pauses asked for, and a full disk on demand.
// Files and folders go to the real platform underneath (tests run in a
// temporary folder).
#ifndef VQRVFY_PLATFORM_FAKE_PLATFORM_H_
#define VQRVFY_PLATFORM_FAKE_PLATFORM_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vqrvfy {

class FakePlatform : public PlatformWrapper {
 public:
  FakePlatform() : PlatformWrapper(Platform::Default()) {}

  Date date{2026, 5, 21};
  // When set, the current directory reported; when "unreadable", none.
  std::optional<std::string> directory;
  bool directory_unreadable = false;
  // When set, the folder search answers this instead of asking the OS.
  std::optional<bool> find_first_result;
  // When false, folders are only recorded, never made (paths in another
  // OS's style).
  bool real_dirs = true;
  char separator = '/';
  bool uppercase = false;

  // When set, every file created for writing fails its writes as a full
  // disk does, after half of the first write has landed; or its close; or
  // the rename that puts it in place.
  bool full_disk = false;
  bool close_fails = false;
  bool rename_fails = false;

  std::vector<uint32_t> pauses;
  std::vector<std::string> created_dirs;
  std::vector<std::string> searches;

  Date Today() override { return date; }
  bool CurrentDirectory(std::string* dir) override {
    if (directory_unreadable) return false;
    if (directory) {
      *dir = *directory;
      return true;
    }
    return PlatformWrapper::CurrentDirectory(dir);
  }
  bool CreateDir(const std::string& path) override {
    created_dirs.push_back(path);
    return real_dirs ? PlatformWrapper::CreateDir(path) : true;
  }
  bool FindFirst(const std::string& pattern) override {
    searches.push_back(pattern);
    if (find_first_result) return *find_first_result;
    return PlatformWrapper::FindFirst(pattern);
  }
  void SleepMillis(uint32_t ms) override { pauses.push_back(ms); }
  IoResult CreateTemporary(const std::string& prefix, uint32_t mode,
                           std::string* path,
                           std::unique_ptr<WritableFile>* file) override {
    IoResult r = PlatformWrapper::CreateTemporary(prefix, mode, path, file);
    if (r.ok() && (full_disk || close_fails)) {
      file->reset(new FaultyFile(std::move(*file), full_disk, close_fails));
    }
    return r;
  }
  IoResult Rename(const std::string& from, const std::string& to) override {
    if (rename_fails) return {IoCode::kOther, 18};  // EXDEV
    return PlatformWrapper::Rename(from, to);
  }
  char PathSeparator() const override { return separator; }
  bool UppercaseDirectory() const override { return uppercase; }

 private:
  struct FaultyFile final : WritableFile {
    FaultyFile(std::unique_ptr<WritableFile> f, bool full, bool close)
        : inner(std::move(f)), full_disk(full), close_fails(close) {}
    IoResult Write(const char* d, size_t n) override {
      if (!full_disk) return inner->Write(d, n);
      if (!written) inner->Write(d, n / 2);
      written = true;
      return {IoCode::kNoSpace, 28};  // ENOSPC
    }
    IoResult Sync() override { return inner->Sync(); }
    IoResult Close() override {
      IoResult r = inner->Close();
      return close_fails ? IoResult{IoCode::kOther, 5} : r;  // EIO
    }
    IoResult CopyAttributes(const FileInfo& like) override {
      return inner->CopyAttributes(like);
    }
    std::unique_ptr<WritableFile> inner;
    bool full_disk, close_fails;
    bool written = false;
  };
};

}  // namespace vqrvfy

#endif  // VQRVFY_PLATFORM_FAKE_PLATFORM_H_
