/*
 * Runs RecordFile against tables of input bytes, wrapped or in-memory platforms and real files in
 * a scratch folder, and compares the two-character status of its operations, the record area and
 * the bytes left on disk. ReadAll and ReadMixed turn a whole read into a list of "status:record"
 * strings, so that a case is one list compared with another. The read tests vary where line ends,
 * the 0x1A mark and the buffer's end fall. The write tests follow the order OpenOutput, writes,
 * Commit, Close, and check that a failure stays reported and that the real name keeps its old
 * content without a Commit.
 */
#include "recfile/record_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/fake_platform.h"
#include "platform/memory_platform.h"
#include "tests/test_support.h"

namespace vqrvfy {
namespace {

using test::ReadFile;
using test::ScratchFolder;
using test::WriteFile;

// Reads until the first status other than "00" and returns each read as
// "status:record".
std::vector<std::string> ReadAll(const std::string& bytes, size_t length,
                                 Organisation org,
                                 LongLines long_lines = LongLines::kRefused) {
  // The name is relative and the bytes replace those of the case before, so the calling test holds
  // a ScratchFolder while this runs.
  WriteFile("in.dat", bytes);
  FileStatus shared;
  RecordFile f(Platform::Default(), &shared, length, org, 100, true,
               NameMarker::kKept, long_lines);
  // snprintf puts a NUL after the name. Without one in the field, DiskPath would give "" here, as
  // name_needs_nul is set, and the open would fail with "92".
  std::snprintf(f.name(), 100, "in.dat");
  std::vector<std::string> out;
  if (!f.OpenInput().ok()) return {"open:" + std::string(shared.text())};
  // The guard bounds the loop should Read keep giving "00"; the tables here expect at most three
  // reads.
  for (int guard = 0; guard < 100; ++guard) {
    FileStatus s = f.Read();
    // Set copies every result into the shared status, so both must agree after each read. The
    // comparison covers the two characters, not the OS error.
    EXPECT_EQ(s, shared);
    std::string entry(s.text());
    // The record goes into the entry on success alone: after a failed read the area may still hold
    // the previous record, or the start of a refused long line.
    if (s.ok()) entry += ":" + std::string(f.record(), length);
    out.push_back(entry);
    if (!s.ok()) break;
  }
  f.Close();
  return out;
}

// One row of a read table: the file's bytes, and the entries ReadAll must give, of which the last
// is the first status other than "00".
struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> reads;
};

TEST(RecordFileRead, LineFilesAsTable) {
  // With the 8 record bytes the line has 300008 bytes and a line end, less than the 491520 of
  // kBufferSize. It therefore lies whole in the buffer and TakeLine checks the blanks past the
  // record, 256 at a time.
  const std::string big_blank(300000, ' ');
  // At the end of the file ReadLastLine takes off one mark, then one CR, and wants the full 8
  // bytes. "AAAAAAAA\r\x1a" goes from 10 to 9 to 8 bytes and is a record; "BB" is 2 bytes and
  // gives "04"; of two marks after a line end one remains as data, 1 byte, so "04" again.
  const std::vector<ReadCase> cases = {
      {"two records", "AAAAAAAA\r\nBBBBBBBB\r\n",
       {"00:AAAAAAAA", "00:BBBBBBBB", "10"}},
      {"empty file", "", {"10"}},
      {"LF line ends, short line padded", "AAAAAAAA\nBB\n",
       {"00:AAAAAAAA", "00:BB      ", "10"}},
      {"blank line is a record of spaces", "\r\n", {"00:        ", "10"}},
      {"whole last line without line end", "AAAAAAAA\r\nBBBBBBBB",
       {"00:AAAAAAAA", "00:BBBBBBBB", "10"}},
      {"last line cut inside its line end", "AAAAAAAA\r", {"00:AAAAAAAA", "10"}},
      {"short last line without line end is a cut file", "AAAAAAAA\r\nBB",
       {"00:AAAAAAAA", "04"}},
      {"trailing blanks past the length are dropped", "AAAAAAAA   \r\nB\r\n",
       {"00:AAAAAAAA", "00:B       ", "10"}},
      {"data past the length is never cut off", "AAAAAAAAX\r\nB\r\n",
       {"04"}},
      {"a CR inside a line is data", "AA\rAAAAA\r\n", {"00:AA\rAAAAA", "10"}},
      {"very long blank tail", "AAAAAAAA" + big_blank + "\r\nBBBBBBBB\r\n",
       {"00:AAAAAAAA", "00:BBBBBBBB", "10"}},
      {"very long line with data at its end",
       "AAAAAAAA" + big_blank + "X\r\nBBBBBBBB\r\n", {"04"}},
      {"very long blank last line without line end", "AAAAAAAA" + big_blank,
       {"00:AAAAAAAA", "10"}},
      // 0x1A as the file's very last byte is the old end-of-file mark.
      {"end-of-file mark after the last line end", "AAAAAAAA\r\n\x1a",
       {"00:AAAAAAAA", "10"}},
      {"end-of-file mark ending the last line", "AAAAAAAA\x1a", {"00:AAAAAAAA", "10"}},
      {"end-of-file mark after a CR", "AAAAAAAA\r\x1a", {"00:AAAAAAAA", "10"}},
      {"end-of-file mark alone", "\x1a", {"10"}},
      {"two marks: the first is data", "AAAAAAAA\r\n\x1a\x1a", {"00:AAAAAAAA", "04"}},
      {"0x1A inside the file is data", "AAAAAAA\x1a\r\nB\x1a\r\n",
       {"00:AAAAAAA\x1a", "00:B\x1a      ", "10"}},
      {"very long blank last line ending in the mark",
       "AAAAAAAA" + big_blank + "\x1a", {"00:AAAAAAAA", "10"}},
  };
  ScratchFolder folder;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadAll(c.bytes, 8, Organisation::kLine), c.reads);
  }
}

// A line longer than the buffer ending in CR and the end-of-file mark, with
// the CR at either side of a buffer's end and reads of any size: where a
// read happens to end never changes what the line is.
TEST(RecordFileRead, WhereAReadEndsNeverMatters) {
  struct Case {
    std::string ending;
    std::vector<std::string> reads;
  };
  // A line end or mark is dropped only when nothing follows it. In "\x1a\r" the CR is taken off
  // and 0x1A is left as data past the record; in "\r\x1a\x1a" one mark goes and the CR and the
  // other mark stay. Both are refused with "04", like the X.
  const Case endings[] = {{"\r\x1a", {"00:AAAAAAAA", "10"}},
                          {"\r", {"00:AAAAAAAA", "10"}},
                          {"\x1a", {"00:AAAAAAAA", "10"}},
                          {"\r\n", {"00:AAAAAAAA", "10"}},
                          {"\x1a\r", {"04"}},
                          {"X\r\x1a", {"04"}},
                          {"\r\x1a\x1a", {"04"}}};
  // The position is that of the first byte of the ending. A line of some 300000 bytes still fits
  // the 491520-byte buffer and is settled by ReadLine or ReadLastLine; the three larger ones fill
  // it and go through ReadLongLine.
  for (size_t cr_at : {size_t(300000), size_t(524286), size_t(524287), size_t(524288)}) {
    for (const Case& c : endings) {
      // The eight A count towards the position, hence cr_at - 8 blanks.
      const std::string bytes = "AAAAAAAA" + std::string(cr_at - 8, ' ') + c.ending;
      for (size_t chunk : {size_t(0), size_t(1), size_t(4096), size_t(262143)}) {
        // ReadLine searches again from the start of the line after each Refill, so with tiny reads
        // the work grows with the square of the line's length.
        if (chunk == 1 && cr_at != 300000) continue;  // one slow case is enough
        SCOPED_TRACE(std::to_string(cr_at) + " " + std::to_string(chunk));
        MemoryPlatform memory;
        ASSERT_TRUE(memory.WriteFile("in.dat", bytes).ok());
        memory.read_chunk = chunk;
        FileStatus shared;
        RecordFile f(&memory, &shared, 8, Organisation::kLine, 100, true);
        std::snprintf(f.name(), 100, "in.dat");
        ASSERT_TRUE(f.OpenInput().ok());
        std::vector<std::string> reads;
        // No guard is needed as long as a read ends in a status other than "00"; that last status
        // is recorded too, as the tables expect it.
        for (FileStatus st = FileStatus::Success(); st.ok();) {
          st = f.Read();
          reads.push_back(std::string(st.text()) +
                          (st.ok() ? ":" + std::string(f.record(), 8) : ""));
        }
        EXPECT_EQ(reads, c.reads);
      }
    }
  }
}

// The same at this buffer's own end, read as the platform gives it.
TEST(RecordFileRead, WhereTheBufferEndsNeverMatters) {
  const size_t end = RecordFile::kBufferSize;
  // The positions put the ending before, across and after the end of a full buffer. At end - 2,
  // "\r" makes a file of end - 1 bytes, which never fills the buffer and ends in ReadLastLine,
  // while "\r\x1a" makes exactly end bytes and goes through ReadLongLine. At end - 1 the CR is the
  // buffer's last byte and HeldBack must keep it until the next read shows what follows. The
  // values near 2 * end repeat this one buffer later.
  for (size_t cr_at : {end - 2, end - 1, end, end + 1, 2 * end - 1, 2 * end}) {
    for (std::string ending : {"\r\x1a", "\r", "\x1a", "\r\n", "\x1a\r"}) {
      SCOPED_TRACE(std::to_string(cr_at) + " " + std::to_string(ending.size()));
      const std::string bytes = "AAAAAAAA" + std::string(cr_at - 8, ' ') + ending;
      MemoryPlatform memory;
      ASSERT_TRUE(memory.WriteFile("in.dat", bytes).ok());
      FileStatus shared;
      RecordFile f(&memory, &shared, 8, Organisation::kLine, 100, true);
      std::snprintf(f.name(), 100, "in.dat");
      ASSERT_TRUE(f.OpenInput().ok());
      std::vector<std::string> reads;
      for (FileStatus st = FileStatus::Success(); st.ok();) {
        st = f.Read();
        reads.push_back(std::string(st.text()) +
                        (st.ok() ? ":" + std::string(f.record(), 8) : ""));
      }
      // Here the file's last byte is the CR, so the 0x1A before it is no mark but data past the 8
      // characters.
      const std::vector<std::string> want =
          ending == "\x1a\r" ? std::vector<std::string>{"04"}
                              : std::vector<std::string>{"00:AAAAAAAA", "10"};
      EXPECT_EQ(reads, want);
    }
  }
}

// Records read through TakeWholeLines and Read together, each where it
// lies (changed in place to show it is the caller's), as Read alone reads
// them: the lines that are exactly a record and CR LF come as blocks, every
// other one through Read.
std::vector<std::string> ReadMixed(MemoryPlatform* memory, size_t length) {
  FileStatus shared;
  RecordFile f(memory, &shared, length, Organisation::kLine, 100, true);
  std::snprintf(f.name(), 100, "in.dat");
  std::vector<std::string> out;
  if (!f.OpenInput().ok()) return {"open"};
  for (int guard = 0; guard < 100000; ++guard) {
    // TakeWholeLines does not refill the buffer: right after the open it gives an empty block. The
    // Read below is what brings in more bytes and takes the lines of another shape, so the loop
    // needs both calls, in this order.
    std::span<char> block = f.TakeWholeLines();
    // A line in a block is the record and CR LF, so the step is length + 2: with 8 characters the
    // records start at 0, 10, 20.
    for (size_t at = 0; at < block.size(); at += length + 2) {
      // The block is the read buffer itself, already behind the read position, so changing it must
      // not alter what later reads give.
      block[at] = '#';
      out.push_back("00:" + std::string(&block[at], length));
    }
    FileStatus s = f.Read();
    out.push_back(std::string(s.text()) + (s.ok() ? ":" + std::string(f.record(), length) : ""));
    // Index 3 is the record's first character, after "00:". It is marked as in the blocks, so that
    // the list does not show which way a record came.
    if (s.ok()) out.back()[3] = '#';
    if (!s.ok()) break;
  }
  return out;
}

TEST(RecordFileRead, WholeLinesReadAsReadReadsThem) {
  std::string many;
  for (int i = 0; i < 6000; ++i) {
    // Every record is "A", the number and x up to 8 characters: 42 gives "A42xxxxx". Where i % 7
    // is 3 a blank line comes first, and where i % 11 is 5 the line ends in LF alone; both
    // interrupt a run of whole lines, so blocks and single reads alternate.
    many += std::string(i % 7 == 3 ? "\n" : "") + "A" + std::to_string(i % 1000000) +
            std::string(7 - std::min<size_t>(7, std::to_string(i % 1000000).size()), 'x') +
            (i % 11 == 5 ? "\n" : "\r\n");
  }
  const std::string cases[] = {
      many,
      "AAAAAAAA\r\nBBBBBBBB\r\nCC\nCCCCCC\r\nDDDDDDDD\r\n",  // a LF inside a line
      "AAAAAAAA\r\nBB\rBBBBB\r\nCCCCCCCC  \r\nDDDDDDDD\r\n",  // a CR inside, blanks past it
      "AAAAAAAA\r\nBBBBBBBB\r\nCCCCCCCC",                      // no line end at the end
      "AAAAAAAA\r\nBBBBBBBB\r\n\x1a",
      "AAAAAAAA\r\nBBBBBBBBX\r\nCCCCCCCC\r\n",               // data past the record
  };
  for (const std::string& bytes : cases) {
    // A line here takes 10 bytes. With reads of at most 7, no more than 6 bytes are left after a
    // line end, so no whole line waits and Read takes them all. With 4099, no multiple of 10,
    // reads end inside lines.
    for (size_t chunk : {size_t(0), size_t(7), size_t(4099)}) {
      SCOPED_TRACE(bytes.substr(0, 20) + " " + std::to_string(chunk));
      MemoryPlatform memory;
      ASSERT_TRUE(memory.WriteFile("in.dat", bytes).ok());
      memory.read_chunk = chunk;
      // The expected list comes from Read alone on the same bytes and read size, so the test
      // compares the two ways of reading rather than fixed answers.
      std::vector<std::string> want;
      {
        FileStatus shared;
        RecordFile f(&memory, &shared, 8, Organisation::kLine, 100, true);
        std::snprintf(f.name(), 100, "in.dat");
        ASSERT_TRUE(f.OpenInput().ok());
        for (FileStatus s = FileStatus::Success(); s.ok();) {
          s = f.Read();
          want.push_back(std::string(s.text()) + (s.ok() ? ":" + std::string(f.record(), 8) : ""));
          if (s.ok()) want.back()[3] = '#';
        }
      }
      EXPECT_EQ(ReadMixed(&memory, 8), want);
    }
  }
}

TEST(RecordFileRead, LongLinesCutWhereAsked) {
  const std::string big(300000, 'x');
  // With kCut, TakeLine skips the check for blanks and copies the first 8 characters. Cutting does
  // not excuse a short last line: ReadLastLine compares its length first, so "CD" without a line
  // end is still "04".
  const std::vector<ReadCase> cases = {
      {"data past the length", "AAAAAAAAXYZ\r\nB\r\n",
       {"00:AAAAAAAA", "00:B       ", "10"}},
      {"a line longer than the buffer", "AAAAAAAA" + big + "\r\nBBBBBBBB\r\n",
       {"00:AAAAAAAA", "00:BBBBBBBB", "10"}},
      {"short lines are still padded", "AB\nCD", {"00:AB      ", "04"}},
  };
  ScratchFolder folder;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadAll(c.bytes, 8, Organisation::kLine, LongLines::kCut), c.reads);
  }
}

TEST(RecordFileRead, FixedFilesAsTable) {
  // ReadFixed gives CR, LF and 0x1A no meaning. In the last case one byte remains where a record
  // needs 4, so it is a cut record, "04", and not the end of the file.
  const std::vector<ReadCase> cases = {
      {"two records", "AAAABBBB", {"00:AAAA", "00:BBBB", "10"}},
      {"empty", "", {"10"}},
      {"cut last record", "AAAABB", {"00:AAAA", "04"}},
      {"line ends are data", "AA\r\nBBBB", {"00:AA\r\n", "00:BBBB", "10"}},
      {"0x1A is data", "AAAA\x1a", {"00:AAAA", "04"}},
  };
  ScratchFolder folder;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadAll(c.bytes, 4, Organisation::kFixed), c.reads);
  }
}

TEST(RecordFileRead, ManyRecordsAcrossBufferBoundaries) {
  ScratchFolder folder;
  std::string bytes;
  const int n = 5000;  // several buffers of 250-byte lines
  for (int i = 0; i < n; ++i) {
    std::string r(248, 'x');
    char number[32];
    std::snprintf(number, sizeof number, "%08d", i);
    r.replace(0, 8, number, 8);
    // Line lengths of 249, 250 and 250 bytes keep line ends off a fixed grid. Three lines take 749
    // bytes, so 656 such groups end at 491344, and a full first buffer stops 176 bytes into the
    // next line. Refill must move those 176 bytes to the front before it reads on.
    bytes += r + (i % 3 ? "\r\n" : "\n");
  }
  WriteFile("big.dat", bytes);
  FileStatus shared;
  RecordFile f(Platform::Default(), &shared, 248, Organisation::kLine, 100, true);
  std::snprintf(f.name(), 100, "big.dat");
  ASSERT_TRUE(f.OpenInput().ok());
  for (int i = 0; i < n; ++i) {
    ASSERT_TRUE(f.Read().ok()) << i;
    char want[32];
    std::snprintf(want, sizeof want, "%08d", i);
    ASSERT_EQ(std::string(f.record(), 8), want);
  }
  EXPECT_EQ(f.Read(), FileStatus::EndOfFile());
  // The first "10" moves the file to kInputEnded, so a further Read is a misuse, "46", and not a
  // second end of file.
  EXPECT_EQ(f.Read(), FileStatus::ReadAfterEnd());
}

TEST(RecordFileStatus, OpensAndMisuse) {
  ScratchFolder folder;
  ::mkdir("afolder", 0755);
  WriteFile("exists", "x\r\n");
  FileStatus shared;
  // The field is zeroed and at most 10 bytes are copied in. A shorter name thus ends in a NUL,
  // while the 11 characters of "exists____X" fill the field and leave none.
  auto file = [&](const char* name) {
    auto f = std::make_unique<RecordFile>(Platform::Default(), &shared, 8,
                                          Organisation::kLine, 10, true);
    std::memset(f->name(), 0, 10);
    std::memcpy(f->name(), name, std::min<size_t>(10, std::strlen(name)));
    return f;
  };
  EXPECT_EQ(file("missing")->OpenInput(), FileStatus::NotFound());
  EXPECT_EQ(file("afolder")->OpenInput(), FileStatus::OpenFailed());
  EXPECT_EQ(file("/dev/null")->OpenInput(), FileStatus::OpenFailed());
  // A name that fills its field without a NUL was cut: never opened.
  EXPECT_EQ(file("exists____X")->OpenInput(), FileStatus::OpenFailed());
  EXPECT_EQ(file("exists____X")->OpenOutput(), FileStatus::OpenFailed());
  EXPECT_EQ(file("nodir/x")->OpenOutput(), FileStatus::NotFound());

  auto f = file("exists");
  EXPECT_EQ(f->Read(), FileStatus::NotOpenInput());
  EXPECT_EQ(f->Write(), FileStatus::NotOpenOutput());
  EXPECT_EQ(f->Close(), FileStatus::NotOpen());
  ASSERT_TRUE(f->OpenInput().ok());
  // A refused call changes the shared status but not the file's state: f stays open for input, and
  // the Read further down still gets its record.
  EXPECT_EQ(f->OpenInput(), FileStatus::AlreadyOpen());
  EXPECT_EQ(f->Write(), FileStatus::NotOpenOutput());

  // One status for all files: the last operation's.
  auto g = file("missing");
  EXPECT_EQ(g->OpenInput(), FileStatus::NotFound());
  EXPECT_TRUE(f->Read().ok());
  EXPECT_TRUE(shared.ok());
}

// A platform whose files fail their first read with EIO.
class FailingReads : public PlatformWrapper {
 public:
  FailingReads() : PlatformWrapper(Platform::Default()) {}
  IoResult OpenForRead(const std::string& path,
                       std::unique_ptr<ReadableFile>* file) override {
    // The real open runs first, so a missing file keeps its own failure; only an opened file is
    // swapped for one whose reads fail.
    IoResult r = PlatformWrapper::OpenForRead(path, file);
    if (r.ok()) file->reset(new Failing);
    return r;
  }

 private:
  struct Failing final : ReadableFile {
    // The byte count is left unset, which Refill allows for: it returns on the error before it
    // uses the count.
    IoResult Read(char*, size_t, size_t*) override { return {IoCode::kOther, EIO}; }
  };
};

// A failed operation's status keeps the OS error behind it, through the
// shared status and every later report of a sticky failure; a status the
// OS had no part in carries none.
TEST(RecordFileStatus, FailuresKeepTheOsError) {
  ScratchFolder folder;
  ::mkdir("afolder", 0755);
  WriteFile("cut", "12345\r\n123");
  FileStatus shared;
  auto file = [&](Platform* p, const char* name) {
    auto f = std::make_unique<RecordFile>(p, &shared, 5, Organisation::kLine, 10, true);
    std::memset(f->name(), 0, 10);
    std::memcpy(f->name(), name, std::min<size_t>(10, std::strlen(name)));
    return f;
  };
  Platform* os = Platform::Default();
  struct Case {
    const char* what;
    // The steps are held as a function so that they run inside the loop, after the shared status
    // was reset, and not while the table is built.
    std::function<FileStatus()> op;
    FileStatus status;
    int os_error;
  };
  FakePlatform full, unclosable, unrenamable;
  full.full_disk = true;
  unclosable.close_fails = true;
  unrenamable.rename_fails = true;
  FailingReads unreadable;
  // Only Commit's status is returned. The record and its CR LF, 7 bytes, wait in the buffer, so
  // the first write to the replacement happens in Commit's flush. Of the failures there, a lack of
  // space becomes "34" and the others "30".
  auto write_and_commit = [&](Platform* p) {
    auto f = file(p, "out");
    f->OpenOutput();
    f->Write();
    return f->Commit();
  };
  const Case cases[] = {
      {"missing", [&] { return file(os, "missing")->OpenInput(); }, FileStatus::NotFound(),
       ENOENT},
      {"a folder", [&] { return file(os, "afolder")->OpenInput(); }, FileStatus::OpenFailed(),
       EISDIR},
      {"a cut name", [&] { return file(os, "exists____X")->OpenInput(); },
       FileStatus::OpenFailed(), 0},
      {"no folder", [&] { return file(os, "nodir/x")->OpenOutput(); }, FileStatus::NotFound(),
       ENOENT},
      {"a cut last line",
       [&] {
         auto f = file(os, "cut");
         f->OpenInput();
         f->Read();
         return f->Read();
       },
       FileStatus::BadLength(), 0},
      {"a failed read",
       [&] {
         auto f = file(&unreadable, "cut");
         f->OpenInput();
         return f->Read();
       },
       FileStatus::IoError(), EIO},
      {"a full disk", [&] { return write_and_commit(&full); }, FileStatus::DeviceFull(), ENOSPC},
      {"a failed close", [&] { return write_and_commit(&unclosable); }, FileStatus::IoError(),
       EIO},
      {"a failed rename", [&] { return write_and_commit(&unrenamable); },
       FileStatus::IoError(), EXDEV},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shared = FileStatus::Success();
    FileStatus s = c.op();
    EXPECT_EQ(s, c.status);
    // Statuses compare by their characters alone, so the OS error needs a check of its own, in the
    // returned status and in the shared copy.
    EXPECT_EQ(s.os_error(), c.os_error);
    EXPECT_EQ(shared.os_error(), c.os_error);
  }
  // A later success leaves no error behind.
  auto f = file(os, "cut");
  ASSERT_TRUE(f->OpenInput().ok());
  EXPECT_EQ(shared.os_error(), 0);
}

TEST(RecordFileWrite, ReplacesTheFileWithWholeRecordsOnlyAtCommit) {
  ScratchFolder folder;
  WriteFile("out.txt", "old content that must go\r\n");
  FileStatus shared;
  RecordFile f(Platform::Default(), &shared, 5, Organisation::kLine, 20, true,
               NameMarker::kStripped);
  std::snprintf(f.name(), 20, "out.txt[U]");  // the marker is not in the name
  ASSERT_TRUE(f.OpenOutput().ok());
  std::memcpy(f.record(), "AB   ", 5);
  ASSERT_TRUE(f.Write().ok());
  std::memcpy(f.record(), "CDEFG", 5);
  ASSERT_TRUE(f.Write().ok());
  ASSERT_TRUE(f.Flush().ok());
  // Flush has pushed the records out, but into the replacement: until Commit the real name still
  // shows the old file.
  EXPECT_EQ(ReadFile("out.txt"), "old content that must go\r\n");
  ASSERT_TRUE(f.Commit().ok());
  EXPECT_TRUE(f.Close().ok());
  EXPECT_EQ(ReadFile("out.txt"), "AB   \r\nCDEFG\r\n");
  EXPECT_FALSE(test::Exists("out.txt[U]"));
  EXPECT_EQ(test::Temporaries(), std::vector<std::string>{});
}

// Whole lines written at once, few or many, land between the records
// written one by one, in order.
TEST(RecordFileWrite, WholeLinesLandInOrder) {
  ScratchFolder folder;
  FileStatus shared;
  RecordFile f(Platform::Default(), &shared, 5, Organisation::kLine, 20, true);
  std::snprintf(f.name(), 20, "out.txt");
  ASSERT_TRUE(f.OpenOutput().ok());
  std::string many;
  // Over 30720 bytes, a sixteenth of the buffer, WriteLines bypasses the buffer. Twice the
  // buffer's size is well past that and could not be gathered in it either.
  for (size_t i = 0; many.size() < 2 * RecordFile::kBufferSize; ++i) {
    many += std::string(5, char('a' + i % 26)) + "\r\n";
  }
  std::memcpy(f.record(), "FIRST", 5);
  ASSERT_TRUE(f.Write().ok());
  // These 14 bytes are gathered behind the 7 of the first record. The large write that follows
  // must flush those 21 bytes before its own, or the lines would land out of order.
  ASSERT_TRUE(f.WriteLines("few  \r\nlines\r\n", 14).ok());
  ASSERT_TRUE(f.WriteLines(many.data(), many.size()).ok());
  ASSERT_TRUE(f.WriteFrom("LAST ").ok());
  ASSERT_TRUE(f.Commit().ok());
  EXPECT_TRUE(f.Close().ok());
  EXPECT_EQ(ReadFile("out.txt"), "FIRST\r\nfew  \r\nlines\r\n" + many + "LAST \r\n");
}

TEST(RecordFileWrite, WholeLinesOnAFullDeviceAreReportedNotLost) {
  ScratchFolder folder;
  FakePlatform disk;
  disk.full_disk = true;
  FileStatus shared;
  RecordFile f(&disk, &shared, 248, Organisation::kLine, 20, true);
  std::snprintf(f.name(), 20, "full.dat");
  ASSERT_TRUE(f.OpenOutput().ok());
  const std::string many(2 * RecordFile::kBufferSize, 'x');
  EXPECT_EQ(f.WriteLines(many.data(), many.size()), FileStatus::DeviceFull());
  EXPECT_EQ(shared, FileStatus::DeviceFull());
  // 250 bytes would fit in the empty buffer, but the kept error is looked at first; otherwise this
  // call would report success for lines that cannot reach the file.
  EXPECT_EQ(f.WriteLines(many.data(), 250), FileStatus::DeviceFull());
  EXPECT_EQ(f.Commit(), FileStatus::DeviceFull());
  // This has to come before Close: a failed Commit keeps the replacement and its failed step,
  // while Close drops it and the answer would be kNone.
  EXPECT_EQ(f.failed_step(), ReplaceStep::kWrite);
  EXPECT_EQ(f.Close(), FileStatus::DeviceFull());
  EXPECT_FALSE(test::Exists("full.dat"));
  EXPECT_EQ(test::Temporaries(), std::vector<std::string>{});
}

TEST(RecordFileWrite, CloseWithoutCommitDiscardsTheOutput) {
  ScratchFolder folder;
  WriteFile("out.txt", "old\r\n");
  FileStatus shared;
  RecordFile f(Platform::Default(), &shared, 5, Organisation::kLine, 20, true);
  std::snprintf(f.name(), 20, "out.txt");
  ASSERT_TRUE(f.OpenOutput().ok());
  ASSERT_TRUE(f.Write().ok());
  ASSERT_TRUE(f.Flush().ok());
  // Dropping uncommitted output is no failure: Close gives the kept write error, and here there is
  // none.
  EXPECT_TRUE(f.Close().ok());
  EXPECT_EQ(ReadFile("out.txt"), "old\r\n");
  EXPECT_EQ(test::Temporaries(), std::vector<std::string>{});
}

TEST(RecordFileWrite, FullDeviceIsReportedNotLost) {
  ScratchFolder folder;
  FakePlatform disk;
  disk.full_disk = true;
  FileStatus shared;
  RecordFile f(&disk, &shared, 248, Organisation::kLine, 20, true);
  std::snprintf(f.name(), 20, "full.dat");
  ASSERT_TRUE(f.OpenOutput().ok());
  std::memset(f.record(), 'x', 248);
  // Writes are buffered; the failure shows at the latest on the flush, and
  // every later write and the commit keep reporting it.
  FileStatus s;
  // A record takes 250 bytes with its CR LF, so 1966 of them, 491500 bytes, fit the buffer. The
  // next one finds 20 bytes free and forces the flush that fails, well before the limit of 3000.
  for (int i = 0; i < 3000 && s.ok(); ++i) s = f.Write();
  if (s.ok()) s = f.Flush();
  EXPECT_EQ(s, FileStatus::DeviceFull());
  EXPECT_EQ(f.Write(), FileStatus::DeviceFull());
  EXPECT_EQ(f.Commit(), FileStatus::DeviceFull());
  EXPECT_EQ(f.failed_step(), ReplaceStep::kWrite);
  // Close gives the kept error once more, so a caller that tests nothing but the last status still
  // learns of the loss.
  EXPECT_EQ(f.Close(), FileStatus::DeviceFull());
  EXPECT_FALSE(test::Exists("full.dat"));
  EXPECT_EQ(test::Temporaries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vqrvfy
