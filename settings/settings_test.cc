#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "tests/test_support.h"

namespace vqrvfy {
namespace {

using test::ReadFile;
using test::SampleSettings;
using test::ScratchFolder;
using test::WriteFile;

TEST(Settings, RoundTripKeepsEveryByte) {
  ScratchFolder folder;
  std::string bytes = SampleSettings();
  // Every seventh byte gets its index modulo 256, which brings in NULs, control characters and
  // bytes above 127 that text handling might change.
  for (size_t i = 0; i < bytes.size(); i += 7) bytes[i] = char(i % 256);  // foreign bytes
  WriteFile("FTPQDA.CFG", bytes);
  FileStatus shared;
  SettingsRecord r;
  EXPECT_TRUE(ReadSettings(Platform::Default(), &shared, &r).ok());
  EXPECT_EQ(std::string(r.data(), r.size()), bytes);
  std::memcpy(r.data() + settings::kProviderFein.offset, "123456789", 9);
  EXPECT_TRUE(WriteSettings(Platform::Default(), &shared, r).ok());
  std::string after = ReadFile("FTPQDA.CFG");
  // The file is the bare 2721-byte record, with no line end after it.
  ASSERT_EQ(after.size(), 2721u);
  // The offset is written out here, so the test also pins the place of the provider's FEIN in the
  // file.
  bytes.replace(2400, 9, "123456789");
  EXPECT_EQ(after, bytes);
  EXPECT_EQ(test::Temporaries(), std::vector<std::string>{});
}

TEST(Settings, MissingOrCutFileLeavesSpacesNotAnEarlierProvider) {
  ScratchFolder folder;
  FileStatus shared;
  SettingsRecord r;
  // Stands for a record left from an earlier call; none of it may survive a failed read.
  r.fill('P');
  EXPECT_EQ(ReadSettings(Platform::Default(), &shared, &r), FileStatus::NotFound());
  EXPECT_EQ(std::string(r.data(), r.size()), std::string(2721, ' '));
  r.fill('P');
  // 2000 of the 2721 bytes: the file opens, but the read comes up short, and not even the part
  // that was there is handed over.
  WriteFile("FTPQDA.CFG", SampleSettings().substr(0, 2000));
  EXPECT_EQ(ReadSettings(Platform::Default(), &shared, &r), FileStatus::BadLength());
  EXPECT_EQ(std::string(r.data(), r.size()), std::string(2721, ' '));
}

TEST(Settings, FailedRewriteLeavesTheOldFileWhole) {
  ScratchFolder folder;
  const std::string old = SampleSettings();
  WriteFile("FTPQDA.CFG", old);
  FakePlatform disk;
  disk.full_disk = true;
  FileStatus shared;
  SettingsRecord r;
  // Differs from the old contents, so even a partly written record would show in the comparison
  // below.
  r.fill('N');
  EXPECT_EQ(WriteSettings(&disk, &shared, r), FileStatus::DeviceFull());
  EXPECT_EQ(ReadFile("FTPQDA.CFG"), old);
  EXPECT_EQ(test::Temporaries(), std::vector<std::string>{});
}

// A folder where no new file can be made (the runner may not write it).
class NoNewFiles final : public PlatformWrapper {
 public:
  NoNewFiles() : PlatformWrapper(Platform::Default()) {}
  IoResult CreateTemporary(const std::string&, uint32_t, std::string*,
                           std::unique_ptr<WritableFile>*) override {
    // Refused by the platform and not by the folder's mode bits, because root may write to a
    // folder whatever its mode says.
    return {IoCode::kOther, EACCES};
  }
};

// Uses lstat, so a link is reported as a link and not as the file it leads to.
struct stat StatOf(const char* path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path, &st), 0) << path;
  return st;
}

SettingsRecord Filled(char c) {
  SettingsRecord r;
  r.fill(c);
  return r;
}

// Puts a link where a temporary might be created. Writing through it would change the victim's
// text, so that text is the proof.
TEST(SettingsRewrite, PlantedLinksAreReplacedNeverFollowed) {
  // The name an earlier version wrote through, and names ours could take.
  for (const char* planted : {"FTPQDA.CFG.tmp", "FTPQDA.CFG.tmp-aaaaaa"}) {
    SCOPED_TRACE(planted);
    ScratchFolder folder;
    WriteFile("FTPQDA.CFG", SampleSettings());
    ::mkdir("elsewhere", 0755);
    WriteFile("elsewhere/victim", "not yours");
    ASSERT_EQ(::symlink("elsewhere/victim", planted), 0);
    FileStatus shared;
    EXPECT_TRUE(WriteSettings(Platform::Default(), &shared, Filled('N')).ok());
    EXPECT_EQ(ReadFile("elsewhere/victim"), "not yours");
    EXPECT_TRUE(S_ISREG(StatOf("FTPQDA.CFG").st_mode));
    EXPECT_EQ(ReadFile("FTPQDA.CFG"), std::string(2721, 'N'));
  }
}

TEST(SettingsRewrite, KeepsModeOwnerAndTheOperatorsLink) {
  ScratchFolder folder;
  ::mkdir("real", 0755);
  WriteFile("real/provider.cfg", SampleSettings());
  // A mode unlike the usual one for a new file, so a rewrite that did not copy it would be
  // noticed.
  ASSERT_EQ(::chmod("real/provider.cfg", 0640), 0);
  ASSERT_EQ(::symlink("real/provider.cfg", "FTPQDA.CFG"), 0);
  // Owner and group are kept where the process may set them (root here).
  bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::lchown("real/provider.cfg", 65534, 65534), 0);
  }
  FileStatus shared;
  ASSERT_TRUE(WriteSettings(Platform::Default(), &shared, Filled('N')).ok());
  EXPECT_TRUE(S_ISLNK(StatOf("FTPQDA.CFG").st_mode));
  EXPECT_EQ(ReadFile("real/provider.cfg"), std::string(2721, 'N'));
  struct stat st = StatOf("real/provider.cfg");
  // The mask drops the file type and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  // The new file is made beside the one it replaces, which is in the link's target folder, so both
  // folders are checked.
  EXPECT_EQ(test::Temporaries("real"), std::vector<std::string>{});
  EXPECT_EQ(test::Temporaries(), std::vector<std::string>{});

  // A plain file keeps its mode too.
  ASSERT_EQ(::unlink("FTPQDA.CFG"), 0);
  WriteFile("FTPQDA.CFG", SampleSettings());
  ASSERT_EQ(::chmod("FTPQDA.CFG", 0600), 0);
  ASSERT_TRUE(WriteSettings(Platform::Default(), &shared, Filled('M')).ok());
  EXPECT_EQ(StatOf("FTPQDA.CFG").st_mode & 07777, 0600u);
  EXPECT_EQ(ReadFile("FTPQDA.CFG"), std::string(2721, 'M'));
}

// A rename over the target would turn a device, FIFO or folder into a plain file. The rewrite must
// fail and leave both the link and its target as they were.
TEST(SettingsRewrite, OnlyAFileIsEverReplacedAtTheEndOfALink) {
  ScratchFolder folder;
  // A device node of our own (not a system one), a FIFO and a folder.
  bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::mknod("zero", S_IFCHR | 0666, makedev(1, 5)), 0);
  }
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  ASSERT_EQ(::mkdir("dir", 0755), 0);
  for (const char* target : {"zero", "fifo", "dir"}) {
    // Without root the device node was not made, so that case is skipped.
    if (!root && std::string(target) == "zero") continue;
    SCOPED_TRACE(target);
    ::unlink("FTPQDA.CFG");
    ASSERT_EQ(::symlink(target, "FTPQDA.CFG"), 0);
    FileStatus shared;
    EXPECT_EQ(WriteSettings(Platform::Default(), &shared, Filled('N')),
              FileStatus::OpenFailed());
    EXPECT_TRUE(S_ISLNK(StatOf("FTPQDA.CFG").st_mode));
    EXPECT_FALSE(S_ISREG(StatOf(target).st_mode));
    EXPECT_EQ(test::Temporaries(), std::vector<std::string>{});
  }
  // Reading such a file never hangs and never takes its size for a record's.
  ::unlink("FTPQDA.CFG");
  ASSERT_EQ(::symlink("fifo", "FTPQDA.CFG"), 0);
  FileStatus shared;
  SettingsRecord r;
  // Starts with a value, so that an empty result can only have been set by ReadSettings.
  std::optional<uint64_t> size = 1;
  // Opening a FIFO that has no writer normally blocks, so returning at all is part of what is
  // checked.
  EXPECT_EQ(ReadSettings(Platform::Default(), &shared, &r, &size), FileStatus::OpenFailed());
  EXPECT_EQ(size, std::nullopt);
}

TEST(SettingsRewrite, WrittenInPlaceWhereNoNewFileCanBeMade) {
  ScratchFolder folder;
  WriteFile("FTPQDA.CFG", SampleSettings());
  // A file renamed into place would bring its own inode; the same number afterwards shows that the
  // old file itself was written.
  ino_t before = StatOf("FTPQDA.CFG").st_ino;
  NoNewFiles platform;
  FileStatus shared;
  EXPECT_TRUE(WriteSettings(&platform, &shared, Filled('N')).ok());
  EXPECT_EQ(ReadFile("FTPQDA.CFG"), std::string(2721, 'N'));
  EXPECT_EQ(StatOf("FTPQDA.CFG").st_ino, before);
  // Without a file to write in place, nothing is made.
  ASSERT_EQ(::unlink("FTPQDA.CFG"), 0);
  EXPECT_FALSE(WriteSettings(&platform, &shared, Filled('N')).ok());
  EXPECT_FALSE(test::Exists("FTPQDA.CFG"));
}

TEST(SettingsRewrite, ALinkThatLeadsNowhereIsNeverWrittenThrough) {
  ScratchFolder folder;
  // The link's target is missing but its folder is made next, so creating the file through the
  // link would succeed if the rewrite tried it.
  ASSERT_EQ(::symlink("elsewhere/missing.cfg", "FTPQDA.CFG"), 0);
  ::mkdir("elsewhere", 0755);
  FileStatus shared;
  EXPECT_FALSE(WriteSettings(Platform::Default(), &shared, Filled('N')).ok());
  EXPECT_FALSE(test::Exists("elsewhere/missing.cfg"));
  EXPECT_TRUE(S_ISLNK(StatOf("FTPQDA.CFG").st_mode));
  EXPECT_EQ(test::Temporaries(), std::vector<std::string>{});
}

// A new settings file made on purpose replaces a link at the name, whatever
// it leads to, and takes nothing from the file there.
TEST(SettingsReplace, ALinkIsReplacedItselfNeverFollowed) {
  for (const char* target : {"elsewhere/victim", "elsewhere/missing"}) {
    SCOPED_TRACE(target);
    ScratchFolder folder;
    ::mkdir("elsewhere", 0755);
    WriteFile("elsewhere/victim", "fourteen bytes");
    // An unusual mode, so it cannot be mistaken for the 0644 that the new file should have.
    ASSERT_EQ(::chmod("elsewhere/victim", 0604), 0);
    if (::geteuid() == 0) {
      ASSERT_EQ(::lchown("elsewhere/victim", 65534, 65534), 0);
    }
    ASSERT_EQ(::symlink(target, "FTPQDA.CFG"), 0);
    // Fixes the umask so the new file's mode can be predicted: 0666 without the 022 bits is 0644.
    // The old umask is put back right after the call.
    mode_t umask_was = ::umask(022);
    FileStatus shared;
    EXPECT_TRUE(
        WriteSettings(Platform::Default(), &shared, Filled('N'), AtLink::kReplaceIt).ok());
    ::umask(umask_was);
    struct stat st = StatOf("FTPQDA.CFG");
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // As root, the target was given another owner, so this shows that ownership was not taken from
    // it.
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(ReadFile("FTPQDA.CFG"), std::string(2721, 'N'));
    EXPECT_EQ(ReadFile("elsewhere/victim"), "fourteen bytes");
    EXPECT_FALSE(test::Exists("elsewhere/missing"));
    EXPECT_EQ(test::Temporaries(), std::vector<std::string>{});
  }
}

// The in-place fallback is for plain files only. Used on a link, it would write the file the link
// leads to, which kReplaceIt promises not to touch.
TEST(SettingsReplace, ALinkIsNeverWrittenInPlace) {
  // Where no new file can be made, the link's file is not the one to write.
  ScratchFolder folder;
  WriteFile("victim", "fourteen bytes");
  ASSERT_EQ(::symlink("victim", "FTPQDA.CFG"), 0);
  NoNewFiles platform;
  FileStatus shared;
  EXPECT_FALSE(WriteSettings(&platform, &shared, Filled('N'), AtLink::kReplaceIt).ok());
  EXPECT_EQ(ReadFile("victim"), "fourteen bytes");
  EXPECT_TRUE(S_ISLNK(StatOf("FTPQDA.CFG").st_mode));
  // A plain file there is still written in place.
  ASSERT_EQ(::unlink("FTPQDA.CFG"), 0);
  WriteFile("FTPQDA.CFG", SampleSettings());
  // The same platform and the same choice as above; only the link is gone, so the link alone
  // caused the failure.
  EXPECT_TRUE(WriteSettings(&platform, &shared, Filled('M'), AtLink::kReplaceIt).ok());
  EXPECT_EQ(ReadFile("FTPQDA.CFG"), std::string(2721, 'M'));
}

}  // namespace
}  // namespace vqrvfy
