// What the whole-module fuzz targets share: a working folder on the
// in-memory platform holding the provider's settings, and an FTP double
// that lands the FEIN table there.
#ifndef VQRVFY_FUZZ_MEMORY_RIG_H_
#define VQRVFY_FUZZ_MEMORY_RIG_H_

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fein/ftp_client.h"
#include "platform/memory_platform.h"
#include "tests/test_support.h"

namespace vqrvfy::fuzz {

// The folder of every run, as long as the mkdtemp name it stands for.
constexpr char kFolder[] = "/tmp/vqrvfy-fuzz.memory";

// Lands the table in the in-memory folder, as FakeFtpClient does on disk.
class MemoryFtpClient final : public FtpClient {
 public:
  MemoryFtpClient(MemoryPlatform* platform, std::string table)
      : platform_(platform), table_(std::move(table)) {}
  int32_t PrepareSession(int32_t, int32_t) override { return 0; }
  int32_t FetchRemoteFile(int32_t, const char* local, const char*, int32_t,
                          int32_t) override {
    if (!platform_->WriteFile(local, table_).ok()) std::abort();
    return 1;
  }
  int32_t ReadLastError(int32_t, char* buf, int32_t size) override {
    if (size > 0) buf[0] = '\0';
    return 0;
  }

 private:
  MemoryPlatform* platform_;
  std::string table_;
};

// Makes kFolder, enters it and writes the settings of provider PROV0001.
inline void MakeFolder(MemoryPlatform& platform) {
  std::string path;
  for (std::string_view part : {"/tmp", "/vqrvfy-fuzz.memory"}) {
    path += part;
    if (!platform.CreateDir(path)) std::abort();
  }
  if (!platform.ChangeDirectory(path).ok() ||
      !platform.WriteFile("FTPQDA.CFG", test::SampleSettings("PROV0001")).ok()) {
    std::abort();
  }
}

}  // namespace vqrvfy::fuzz

#endif  // VQRVFY_FUZZ_MEMORY_RIG_H_
