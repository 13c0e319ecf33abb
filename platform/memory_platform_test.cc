// What only the in-memory platform offers: its set-up helpers and knobs.
// Its likeness to the real platform is platform_contract_test.cc's.
#include "platform/memory_platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace vqrvfy {
namespace {

TEST(MemoryPlatform, TemporarySkipsEveryTakenNameWithoutTouchingIt) {
  MemoryPlatform p;
  ASSERT_TRUE(p.WriteFile("t-aaaaaa", "kept").ok());
  ASSERT_TRUE(p.CreateDir("t-bbbbbb"));
  // The target is never created, so this link dangles: a create that followed it would succeed and
  // make the target, which the ENOENT at the end rules out.
  ASSERT_TRUE(p.MakeLink("made-through-link", "t-cccccc").ok());
  // Tried front to back: a file, a folder and a link hold the first three names, so the fourth
  // gives "t-dddddd".
  p.next_suffixes = {"aaaaaa", "bbbbbb", "cccccc", "dddddd"};
  std::string name;
  std::unique_ptr<WritableFile> file;
  ASSERT_TRUE(p.CreateTemporary("t-", 0600, &name, &file).ok());
  EXPECT_EQ(name, "t-dddddd");
  ASSERT_TRUE(file->Write("new", 3).ok());
  std::string bytes;
  ASSERT_TRUE(p.ReadFile("t-aaaaaa", &bytes).ok());
  EXPECT_EQ(bytes, "kept");
  FileInfo info;
  EXPECT_EQ(p.Inspect("made-through-link", false, &info).error, ENOENT);
}

TEST(MemoryPlatform, TemporaryGivesUpAfterAHundredTakenNames) {
  MemoryPlatform p;
  ASSERT_TRUE(p.WriteFile("t-same00", "").ok());
  // Exactly as many copies as there are tries, so the empty queue afterwards shows that the call
  // failed only after using all hundred.
  p.next_suffixes.assign(100, "same00");
  std::string name;
  std::unique_ptr<WritableFile> file;
  IoResult r = p.CreateTemporary("t-", 0600, &name, &file);
  EXPECT_EQ(r.code, IoCode::kOther);
  EXPECT_EQ(r.error, EEXIST);
  EXPECT_TRUE(p.next_suffixes.empty());
}

TEST(MemoryPlatform, ReadChunkShortensEveryRead) {
  MemoryPlatform p;
  ASSERT_TRUE(p.WriteFile("f", "abcdefgh").ok());
  p.read_chunk = 3;
  std::unique_ptr<ReadableFile> file;
  ASSERT_TRUE(p.OpenForRead("f", &file).ok());
  char buf[16];
  std::string pieces;
  size_t got = 0;
  // The end of the file is also an ok result, with got == 0, so the loop needs both tests. Eight
  // bytes at three a read come as 3, 3, 2, then 0.
  while (file->Read(buf, sizeof buf, &got).ok() && got > 0) {
    pieces += std::string(buf, got) + "|";
  }
  EXPECT_EQ(pieces, "abc|def|gh|");
}

TEST(MemoryPlatform, EnvironmentIsItsOwnNotTheProcesss) {
  // Set before the platform is constructed, so that a copy taken by its constructor would show up
  // too.
  ASSERT_EQ(::setenv("VQRVFY_MEMORY_ONLY", "process", 1), 0);
  MemoryPlatform p;
  EXPECT_EQ(p.Environment("VQRVFY_MEMORY_ONLY"), "");
  p.environment["VQRVFY_MEMORY_ONLY"] = "memory";
  EXPECT_EQ(p.Environment("VQRVFY_MEMORY_ONLY"), "memory");
  // Still the process's value: the assignment to the map did not reach the real environment.
  EXPECT_EQ(EnvironmentValue("VQRVFY_MEMORY_ONLY"), "process");
  ::unsetenv("VQRVFY_MEMORY_ONLY");
}

TEST(MemoryPlatform, CurrentDirectoryFollowsItsFolderAndRefusesFiles) {
  MemoryPlatform p;
  std::string dir;
  ASSERT_TRUE(p.CurrentDirectory(&dir));
  EXPECT_EQ(dir, "/");
  ASSERT_TRUE(p.CreateDir("/a") && p.CreateDir("/a/b"));
  ASSERT_TRUE(p.WriteFile("/f", "").ok());
  EXPECT_EQ(p.ChangeDirectory("/f").error, ENOTDIR);
  EXPECT_EQ(p.ChangeDirectory("/none").error, ENOENT);
  ASSERT_TRUE(p.ChangeDirectory("/a/b").ok());
  // Renames a parent of the current directory, which has to move along: "/a/b" becomes "/moved/b".
  ASSERT_TRUE(p.Rename("/a", "/moved").ok());
  ASSERT_TRUE(p.CurrentDirectory(&dir));
  EXPECT_EQ(dir, "/moved/b");
}

TEST(MemoryPlatform, DateIsFixedAndSettable) {
  MemoryPlatform p;
  EXPECT_EQ(p.Today().year, 2026);
  p.date = {1999, 12, 31};
  Date d = p.Today();
  // Packs the three fields into one number, 19990000 + 1200 + 31, so one comparison checks them
  // all.
  EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 19991231);
}

}  // namespace
}  // namespace vqrvfy
