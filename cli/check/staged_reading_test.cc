// How the command's check reads its two files: the input's records as the
// module reads them, and the upload file in pieces hashed on a second
// thread.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/check/hashed_chunks.h"
#include "cli/check/input_records.h"
#include "cli/files/regular_file.h"
#include "cli/check/sha256.h"

namespace vqrvfy::cli {
namespace {

constexpr size_t kLength = transfer_record::kLength;
constexpr size_t kBuffer = 512 * 1024;  // the reader's buffer

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vq-reading-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/file";
  }
  void TearDown() override {
    std::remove(path_.c_str());
    ::rmdir(dir_.c_str());
  }
  void Write(const std::string& bytes) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string dir_, path_;
};

// A record: `text` filled with blanks to the record's length.
std::string Rec(const std::string& text) {
  std::string r = text.substr(0, kLength);
  r.resize(kLength, ' ');
  return r;
}

using InputRecordsTest = FileTest;

TEST_F(InputRecordsTest, ReadsTheRecordsAsTheModuleDoes) {
  const std::string a = std::string(kLength, 'a'), b = std::string(kLength, 'b');
  // Long enough to fill the buffer without a line end, ending in a CR and
  // an end-of-file mark that are not the record's.
  const std::string longer = a + std::string(2 * kBuffer + 17, ' ');
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> records;
  } cases[] = {
      {"CR LF", a + "\r\n" + b + "\r\n", {a, b}},
      {"LF alone", a + "\n" + b + "\n", {a, b}},
      {"short lines filled with blanks", "x\r\n\r\nyz\n", {Rec("x"), Rec(""), Rec("yz")}},
      {"characters past the record dropped", a + "zz\r\n" + b + "\n", {a, b}},
      {"a line longer than the buffer", longer + "\r\n" + b + "\r\n", {a, b}},
      {"the last line longer than the buffer, no line end", b + "\n" + longer + "\r\x1a",
       {b, a}},
      {"last line without its line end", a + "\r\n" + "tail", {a, Rec("tail")}},
      {"last line ending in CR alone", a + "\r\n" + "tail\r", {a, Rec("tail")}},
      {"end-of-file mark after the last line end", a + "\r\n\x1a", {a}},
      {"end-of-file mark ending the last line", a + "\r\n" + "t\r\x1a", {a, Rec("t")}},
      {"end-of-file mark not at the end is data", "\x1a\r\n", {Rec("\x1a")}},
      {"an empty file", "", {}},
      {"one line end", "\n", {Rec("")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.bytes);
    InputRecords in(path_);
    std::vector<std::string> got;
    while (const char* r = in.Next()) got.emplace_back(r, kLength);
    EXPECT_FALSE(in.error()) << *in.error();
    EXPECT_EQ(got, c.records);
    EXPECT_EQ(in.Next(), nullptr);
  }
}

TEST_F(InputRecordsTest, AFileThatCannotBeReadSaysWhy) {
  InputRecords missing(path_);
  EXPECT_EQ(missing.Next(), nullptr);
  ASSERT_TRUE(missing.error());
  EXPECT_NE(missing.error()->find("cannot read " + path_), std::string::npos);

  InputRecords folder(dir_);
  EXPECT_EQ(folder.Next(), nullptr);
  ASSERT_TRUE(folder.error());
  EXPECT_NE(folder.error()->find("is a folder"), std::string::npos) << *folder.error();
}

using HashedChunksTest = FileTest;

// Every byte is handed out once, in order, in whole pieces but the last,
// and the digest is of exactly those bytes.
TEST_F(HashedChunksTest, HandsOutEveryByteAndHashesThem) {
  constexpr size_t kChunk = 1000;
  for (size_t size : {size_t(0), size_t(1), kChunk - 1, kChunk, kChunk + 1,
                      5 * kChunk + 7, size_t(3) << 20}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = char(i * 7 + i / 251);
    Write(bytes);
    int fd = -1;
    ASSERT_FALSE(OpenRegularFile(path_, &fd));
    HashedChunks chunks(fd, path_, kChunk);
    std::string seen;
    for (auto piece = chunks.Next(); !piece.empty(); piece = chunks.Next()) {
      EXPECT_TRUE(piece.size() == kChunk || seen.size() + piece.size() == size);
      seen.append(piece.data(), piece.size());
    }
    std::string hex, want;
    Error e = chunks.Finish(&hex);
    ASSERT_FALSE(e) << *e;
    Sha256 whole;
    whole.Update(bytes.data(), bytes.size());
    ASSERT_FALSE(whole.Finish(&want));
    EXPECT_EQ(seen, bytes);
    EXPECT_EQ(chunks.size(), size);
    EXPECT_EQ(hex, want);
  }
}

// The caller may stop before the end: the digest is of what it was given.
TEST_F(HashedChunksTest, StoppingEarlyHashesWhatWasHandedOut) {
  constexpr size_t kChunk = 500;
  Write(std::string(10 * kChunk, 'x'));
  int fd = -1;
  ASSERT_FALSE(OpenRegularFile(path_, &fd));
  HashedChunks chunks(fd, path_, kChunk);
  ASSERT_EQ(chunks.Next().size(), kChunk);
  ASSERT_EQ(chunks.Next().size(), kChunk);
  std::string hex, want;
  ASSERT_FALSE(chunks.Finish(&hex));
  Sha256 two;
  std::string first(2 * kChunk, 'x');
  two.Update(first.data(), first.size());
  ASSERT_FALSE(two.Finish(&want));
  EXPECT_EQ(chunks.size(), 2 * kChunk);
  EXPECT_EQ(hex, want);
}

}  // namespace
}  // namespace vqrvfy::cli
