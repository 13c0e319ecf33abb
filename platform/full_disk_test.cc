// The POSIX platform on a real, nearly full ext4 file system (a small image
// mounted through a loop device, which needs root): room asked for and not
// there must leave the disk as it was, whatever the file system took while
// it tried.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace vqrvfy {
namespace {

bool InCi() {
  const char* ci = std::getenv("CI");
  std::string v = ci ? ci : "";
  return v == "true" || v == "1" || v == "yes" || v == "on";
}

// A 16 MB ext4 file system mounted in a fresh folder, unmounted and removed
// with the object. `why` says what was missing when there is none.
class SmallDisk {
 public:
  SmallDisk() {
    char base[] = "/tmp/vqrvfy-disk.XXXXXX";
    if (::geteuid() != 0) {
      why_ = "mounting an ext4 image needs root";
      return;
    }
    if (!::mkdtemp(base)) {
      why_ = "cannot make a scratch folder";
      return;
    }
    folder_ = base;
    mount_ = folder_ + "/mnt";
    const std::string img = folder_ + "/disk.img";
    // The names are mkdtemp's: letters, digits and slashes only.
    if (!Run("truncate -s 16M " + img + " && mkfs.ext4 -q -F " + img + " && mkdir " +
             mount_ + " && mount -o loop " + img + " " + mount_)) {
      why_ = "cannot make and mount an ext4 image (truncate, mkfs.ext4, mount -o loop)";
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) Run("umount " + mount_);
    if (!folder_.empty()) Run("rm -rf " + folder_);
  }
  const char* why() const { return why_; }
  const std::string& mount() const { return mount_; }
  uint64_t FreeBytes() const {
    struct statvfs v;
    return ::statvfs(mount_.c_str(), &v) == 0 ? uint64_t(v.f_bavail) * v.f_frsize : 0;
  }

 private:
  static bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }
  std::string folder_, mount_;
  bool mounted_ = false;
  const char* why_ = nullptr;
};

TEST(PosixFullDisk, RoomThatIsNotThereLeavesTheDiskAsItWas) {
  SmallDisk disk;
  if (disk.why()) {
    if (InCi()) FAIL() << disk.why() << " (CI=true needs this test)";
    GTEST_SKIP() << disk.why();
  }
  const uint64_t free_before = disk.FreeBytes();
  ASSERT_GT(free_before, 4u << 20);

  std::string name;
  std::unique_ptr<WritableFile> file;
  ASSERT_TRUE(Platform::Default()->CreateTemporary(disk.mount() + "/up-", 0644, &name, &file).ok());
  file->Reserve(1ull << 30);  // far more than the disk holds
  // ext4 allocates what it can before it says ENOSPC; none of it may stay.
  EXPECT_GE(disk.FreeBytes() + (256u << 10), free_before);

  const std::string data(1 << 20, 'x');
  ASSERT_TRUE(file->Write(data.data(), data.size()).ok());
  ASSERT_TRUE(file->Close().ok());
  const uint64_t free_after = disk.FreeBytes();
  EXPECT_GE(free_after + data.size() + (256u << 10), free_before);
  EXPECT_LE(free_after + data.size(), free_before);
}

}  // namespace
}  // namespace vqrvfy
