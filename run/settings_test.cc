/*
 * Checks the settings reader and writer against real files in a scratch folder: the bytes carried
 * through, what the buffer holds after a failed read, and what is left on disk after a rewrite. A
 * platform wrapper that fails writes stands in for a full disk, so the failure path runs through
 * the same WriteSettings code as the others.
 */
#include "run/settings.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace vqrvfy {
namespace {

using test::ReadFile;
using test::SampleSettings;
using test::ScratchFolder;
using test::WriteFile;

// Fails every write of files opened for writing.
class FullDisk final : public PlatformWrapper {
 public:
  FullDisk() : PlatformWrapper(Platform::Default()) {}
  IoResult OpenForWrite(const std::string& path,
                        std::unique_ptr<WritableFile>* file) override {
    IoResult r = PlatformWrapper::OpenForWrite(path, file);
    // The opened file is moved into the wrapper before reset stores it, so the real file stays
    // owned by Failing and can still be synced and closed.
    if (r.ok()) file->reset(new Failing(std::move(*file)));
    return r;
  }

 private:
  struct Failing final : WritableFile {
    explicit Failing(std::unique_ptr<WritableFile> f) : inner(std::move(f)) {}
    IoResult Write(const char* d, size_t n) override {
      // Leaves a partial file behind the error: a 2721-byte write puts down 1360 bytes, so the
      // test also shows that a half-written temporary is cleaned up.
      inner->Write(d, n / 2);  // half of it lands, then the disk is full
      return {IoCode::kNoSpace, 28};
    }
    IoResult Sync() override { return inner->Sync(); }
    IoResult Close() override { return inner->Close(); }
    std::unique_ptr<WritableFile> inner;
  };
};

TEST(Settings, RoundTripKeepsEveryByte) {
  ScratchFolder folder;
  std::string bytes = SampleSettings();
  // Scatters NULs, control bytes and high bytes over the record: offset 0 gets 0 and offset 259
  // gets 3. A reader or writer that treated the record as text would alter them.
  for (size_t i = 0; i < bytes.size(); i += 7) bytes[i] = char(i % 256);  // foreign bytes
  WriteFile("FTPQDA.CFG", bytes);
  FileStatus shared;
  SettingsRecord r;
  EXPECT_TRUE(ReadSettings(Platform::Default(), &shared, &r).ok());
  EXPECT_EQ(std::string(r.data(), r.size()), bytes);
  std::memcpy(r.data() + settings::kProviderFein.offset, "123456789", 9);
  EXPECT_TRUE(WriteSettings(Platform::Default(), &shared, r).ok());
  std::string after = ReadFile("FTPQDA.CFG");
  ASSERT_EQ(after.size(), 2721u);
  // The same nine bytes at the same offset as the edit above, so the comparison fails if the
  // rewrite touched any other byte.
  bytes.replace(2400, 9, "123456789");
  EXPECT_EQ(after, bytes);
  EXPECT_FALSE(test::Exists("FTPQDA.CFG.tmp"));
}

TEST(Settings, MissingOrCutFileLeavesSpacesNotAnEarlierProvider) {
  ScratchFolder folder;
  FileStatus shared;
  SettingsRecord r;
  // Stands for an earlier call's provider; a reader that left the buffer alone on failure would
  // hand it on.
  r.fill('P');
  EXPECT_EQ(ReadSettings(Platform::Default(), &shared, &r), FileStatus::NotFound());
  EXPECT_EQ(std::string(r.data(), r.size()), std::string(2721, ' '));
  r.fill('P');
  // Long enough to hold some real fields but short of 2721, so the spaces expected below prove
  // that no part of a cut record is taken.
  WriteFile("FTPQDA.CFG", SampleSettings().substr(0, 2000));
  EXPECT_EQ(ReadSettings(Platform::Default(), &shared, &r), FileStatus::BadLength());
  EXPECT_EQ(std::string(r.data(), r.size()), std::string(2721, ' '));
}

TEST(Settings, FailedRewriteLeavesTheOldFileWhole) {
  ScratchFolder folder;
  const std::string old = SampleSettings();
  WriteFile("FTPQDA.CFG", old);
  FullDisk disk;
  FileStatus shared;
  SettingsRecord r;
  r.fill('N');
  // The write's status must come back, not that of the close that follows it.
  EXPECT_EQ(WriteSettings(&disk, &shared, r), FileStatus::DeviceFull());
  EXPECT_EQ(ReadFile("FTPQDA.CFG"), old);
  EXPECT_FALSE(test::Exists("FTPQDA.CFG.tmp"));
}

TEST(Settings, LeftoverTemporaryFileIsReplaced) {
  ScratchFolder folder;
  // No FTPQDA.CFG exists here, so this covers creating the file as well. Had the 17 leftover bytes
  // been kept and added to, the result would be longer than the 2721 expected.
  WriteFile("FTPQDA.CFG.tmp", "junk from a crash");
  FileStatus shared;
  SettingsRecord r;
  r.fill('N');
  EXPECT_TRUE(WriteSettings(Platform::Default(), &shared, r).ok());
  EXPECT_EQ(ReadFile("FTPQDA.CFG"), std::string(2721, 'N'));
  EXPECT_FALSE(test::Exists("FTPQDA.CFG.tmp"));
}

}  // namespace
}  // namespace vqrvfy
