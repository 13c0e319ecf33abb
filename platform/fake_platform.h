// Test double for the platform layer: a settable date, current directory and
// path style, and a list of the pauses asked for. Files and folders go to the
// real platform underneath (tests run in a temporary folder).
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
  char PathSeparator() const override { return separator; }
  bool UppercaseDirectory() const override { return uppercase; }
};

}  // namespace vqrvfy

#endif  // VQRVFY_PLATFORM_FAKE_PLATFORM_H_
