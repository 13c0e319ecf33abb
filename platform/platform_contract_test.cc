// What the module relies on from the platform layer, run against the real
// POSIX platform (in a fresh current folder per test) and against the
// in-memory one, which must answer every case alike: the same outcome, the
// same errno. Cases the in-memory one cannot show are skipped for it.
#include <sys/wait.h>

#include <algorithm>
#include <set>

#include "platform/platform_contract.h"

namespace vqrvfy::contract {
namespace {

// GoogleTest calls GetName with a type's index and puts the result in the suite's name, so a
// failure reads PlatformContract/Posix or PlatformContract/Memory instead of a bare number.
struct SubjectNames {
  template <typename T>
  static std::string GetName(int) {
    // Any type other than PosixSubject comes out as "Memory", so a third subject needs a branch of
    // its own here.
    return std::is_same_v<T, PosixSubject> ? "Posix" : "Memory";
  }
};

using Subjects = ::testing::Types<PosixSubject, MemorySubject>;
// Each TYPED_TEST below is compiled once per type in Subjects, with TypeParam naming the current
// one. The fixture is then a template-dependent base class, which is why its members are reached
// through this-> throughout.
TYPED_TEST_SUITE(PlatformContract, Subjects, SubjectNames);

// Files: written in pieces, read back byte for byte in any piece size.

TYPED_TEST(PlatformContract, ReadsBackEveryByteWritten) {
  // The length 12 is given because the literal starts with a NUL: built from the bare pointer, the
  // string would be empty. NUL, CR, LF, 0x1a and 0xff are the bytes a text-mode or string-based
  // copy would lose or change.
  std::string bytes("\0\r\n\x1a\xff line\r\n", 12);
  while (bytes.size() < 70000) bytes += char('A' + bytes.size() % 26);
  std::string name;
  std::unique_ptr<WritableFile> file;
  ASSERT_EQ(Said(this->p->CreateTemporary("data.tmp-", 0644, &name, &file)), "ok");
  // 70000 bytes go out as 30000, 30000 and 10000, so each later Write has to carry on where the
  // one before it ended.
  for (size_t at = 0; at < bytes.size(); at += 30000) {
    size_t n = std::min<size_t>(30000, bytes.size() - at);
    ASSERT_EQ(Said(file->Write(bytes.data() + at, n)), "ok");
  }
  EXPECT_EQ(Said(file->Sync()), "ok");
  EXPECT_EQ(Said(file->Close()), "ok");
  ASSERT_EQ(Said(this->p->Rename(name, "data")), "ok");

  FileInfo info;
  ASSERT_EQ(Said(this->p->Inspect("data", false, &info)), "ok");
  EXPECT_TRUE(info.regular);
  EXPECT_EQ(info.size, bytes.size());
  // The sizes put the end of the file in different places: 70000 is an exact multiple of 7, so the
  // end falls on a piece boundary; it does not fit in one piece of 65536, and 100000 is larger
  // than the whole file.
  for (size_t piece : {size_t(1), size_t(7), size_t(65536), size_t(100000)}) {
    EXPECT_EQ(this->Get("data", piece), bytes) << piece;
  }
}

// Room reserved up front never shows: the file holds what was written, both
// when the writes fall short of it and when they run past it, and a file
// that fell short gives the unused room back to the disk.
TYPED_TEST(PlatformContract, ReservedRoomHoldsOnlyWhatWasWritten) {
  // All three lengths fall short of the 8 MiB reserved first. The last also goes beyond the second
  // request of 100000 bytes. With 0, a Write of no bytes has to succeed and leave an empty file.
  for (size_t written : {size_t(0), size_t(10), size_t(300000)}) {
    std::string bytes(written, 'x');
    std::string name;
    std::unique_ptr<WritableFile> file;
    ASSERT_EQ(Said(this->p->CreateTemporary("r.tmp-", 0644, &name, &file)), "ok");
    file->Reserve(8 << 20);
    if (written == 300000) file->Reserve(100000);  // too late and too small: no effect
    ASSERT_EQ(Said(file->Write(bytes.data(), bytes.size())), "ok");
    // Contents, size and disk use are looked at after Close, so unused room has to be given back
    // by then.
    EXPECT_EQ(Said(file->Close()), "ok");
    EXPECT_EQ(this->Get(name, 65536), bytes) << written;
    FileInfo info;
    ASSERT_EQ(Said(this->p->Inspect(name, false, &info)), "ok");
    EXPECT_EQ(info.size, written);
    if constexpr (std::is_same_v<TypeParam, PosixSubject>) {
      struct stat st;
      // The relative name works with the plain system call because PosixSubject has made its
      // temporary folder the process's current directory.
      ASSERT_EQ(::stat(name.c_str(), &st), 0);
      // st_blocks counts units of 512 bytes. If the 8 MiB stayed allocated, a file of 10 bytes
      // would show 8388608 or more, far over the limit of 10 + 1048576. The 1 MiB of slack leaves
      // room for the file system's own rounding.
      EXPECT_LT(uint64_t(st.st_blocks) * 512, written + (1 << 20)) << written;
    }
  }
}

TYPED_TEST(PlatformContract, ReadingPastTheEndKeepsSayingEnd) {
  ASSERT_EQ(Said(this->Put("f", "ab")), "ok");
  std::unique_ptr<ReadableFile> file;
  ASSERT_EQ(Said(this->p->OpenForRead("f", &file)), "ok");
  char buf[8];
  // The odd start value shows up a Read that reports success without setting the count.
  size_t got = 99;
  ASSERT_EQ(Said(file->Read(buf, sizeof buf, &got)), "ok");
  EXPECT_EQ(got, 2u);
  // The end has to be repeatable, with success and a count of 0 rather than an error: ReadAll
  // stops on a count of 0 and treats any failure as a failed read. Here got still holds 2 from the
  // first Read, so an untouched count would be caught too.
  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(Said(file->Read(buf, sizeof buf, &got)), "ok");
    EXPECT_EQ(got, 0u);
  }
}

TYPED_TEST(PlatformContract, OpenForReadTakesOnlyRegularFiles) {
  ASSERT_NO_FATAL_FAILURE(this->MakeLandscape());
  EXPECT_EQ(this->Get("link"), "abc");
  EXPECT_EQ(this->Get("dirlink/inner"), "xyz");
  EXPECT_EQ(this->Get("dir/../file"), "abc");
  std::unique_ptr<ReadableFile> f;
  // Builds the call for one row of the table. It copies the name's pointer, which is good for
  // string literals, but refers to f, so f has to outlive the ExpectAll that runs the calls.
  auto open = [&f](const char* name) {
    return [name, &f](Platform* p) { return p->OpenForRead(name, &f); };
  };
  // ExpectAll compares the code, the errno and its text together, so the right kind of failure
  // with another errno still fails the case. POSIX lets a folder be opened for reading, so EISDIR
  // takes a check beyond the plain open.
  this->ExpectAll({
      {"missing", open("none"), ENOENT},
      {"folder", open("dir"), EISDIR},
      {"link to a folder", open("dirlink"), EISDIR},
      {"dangling link", open("dangling"), ENOENT},
      {"a file as a folder", open("file/inner"), ENOTDIR},
      {"link loop", open("loop"), ELOOP},
      {"empty name", open(""), ENOENT},
  });
}

TYPED_TEST(PlatformContract, AnOpenFileKeepsItsBytesWhenItsNameGoes) {
  ASSERT_EQ(Said(this->Put("f", "old")), "ok");
  std::unique_ptr<ReadableFile> replaced, removed;
  ASSERT_EQ(Said(this->p->OpenForRead("f", &replaced)), "ok");
  // Put renames a new file over the name, so the file that `replaced` has open is cut off from its
  // name but not overwritten. OpenInPlace would instead change the bytes under the reader, as
  // WritesInPlaceShowToReadersAlreadyOpen expects.
  ASSERT_EQ(Said(this->Put("f", "new")), "ok");
  ASSERT_EQ(Said(this->p->OpenForRead("f", &removed)), "ok");
  ASSERT_EQ(Said(this->p->Remove("f")), "ok");
  // Both reads start after the names are gone, so neither handle may put off opening the file or
  // look up its name again.
  EXPECT_EQ(this->ReadAll(replaced.get(), 16), "old");
  EXPECT_EQ(this->ReadAll(removed.get(), 16), "new");
}

// Temporaries: new files under names of their own.

TYPED_TEST(PlatformContract, TemporaryIsANewEmptyFileNamedFromThePrefix) {
  // The umask applies to temporaries, so the mode expected below is worked out from it: with 022,
  // 0666 becomes 0644 while 0640 and 0600 stay as they are.
  const uint32_t umask = this->subject.Umask();
  for (uint32_t mode : {0600u, 0640u, 0666u}) {
    std::string name;
    std::unique_ptr<WritableFile> file;
    ASSERT_EQ(Said(this->p->CreateTemporary("out.tmp-", mode, &name, &file)), "ok");
    // 14 is the 8 characters of "out.tmp-" and a suffix of 6, which the next checks limit to
    // letters and digits.
    ASSERT_EQ(name.size(), 14u) << name;
    EXPECT_EQ(name.substr(0, 8), "out.tmp-");
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 8),
              std::string::npos) << name;
    FileInfo info;
    ASSERT_EQ(Said(this->p->Inspect(name, false, &info)), "ok");
    EXPECT_TRUE(info.regular && !info.link && !info.folder);
    EXPECT_EQ(info.size, 0u);
    EXPECT_EQ(info.mode, mode & ~umask) << std::oct << mode;
    EXPECT_EQ(info.owner, uint32_t(::geteuid()));
    EXPECT_EQ(info.group, uint32_t(::getegid()));
  }
}

// A name planted exactly where a temporary goes (a link to someone's file,
// or a file) is passed over, never opened, followed or emptied.
TYPED_TEST(PlatformContract, NamesPlantedWhereATemporaryGoesAreLeftAlone) {
  ASSERT_EQ(Said(this->Put("victim", "not ours")), "ok");
  ASSERT_TRUE(this->subject.MakeLink("victim", "t-linked"));
  ASSERT_EQ(Said(this->Put("t-filled", "theirs")), "ok");
  // With the prefix "t-" these suffixes make the two names planted above, so CreateTemporary meets
  // both before it finds a free one. They have six characters, the length of a real suffix.
  this->subject.QueueSuffixes({"linked", "filled"});
  std::string name;
  std::unique_ptr<WritableFile> file;
  ASSERT_EQ(Said(this->p->CreateTemporary("t-", 0600, &name, &file)), "ok");
  ASSERT_EQ(Said(file->Write("ours", 4)), "ok");
  ASSERT_EQ(Said(file->Close()), "ok");
  // Passing over is checked from several sides: the name returned is neither planted one, the new
  // file holds its own bytes, both planted contents are as before, and t-linked is still a link
  // rather than a file put in its place.
  EXPECT_NE(name, "t-linked");
  EXPECT_NE(name, "t-filled");
  EXPECT_EQ(this->Get(name), "ours");
  EXPECT_EQ(this->Get("victim"), "not ours");
  EXPECT_EQ(this->Get("t-filled"), "theirs");
  FileInfo info;
  ASSERT_EQ(Said(this->p->Inspect("t-linked", false, &info)), "ok");
  EXPECT_TRUE(info.link);
}

TYPED_TEST(PlatformContract, TemporaryNeverTakesAnExistingName) {
  std::vector<std::string> names;
  for (int i = 0; i < 64; ++i) {
    std::string name;
    std::unique_ptr<WritableFile> file;
    ASSERT_EQ(Said(this->p->CreateTemporary("t-", 0600, &name, &file)), "ok");
    // Each file holds its own number, so a name handed out twice shows up twice over: as a smaller
    // set of names and as a file with a later number in it. The handles go without Close, and what
    // was written must be readable all the same.
    std::string mark = std::to_string(i);
    ASSERT_EQ(Said(file->Write(mark.data(), mark.size())), "ok");
    names.push_back(name);
  }
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(this->Get(names[i]), std::to_string(i)) << names[i];
  }
  ASSERT_EQ(Said(this->Put("file", "abc")), "ok");
  std::string name;
  std::unique_ptr<WritableFile> file;
  // The prefix may carry a folder. It is not made when absent, and a plain file in its place gives
  // ENOTDIR rather than ENOENT.
  this->ExpectAll({
      {"missing folder",
       [&](Platform* p) { return p->CreateTemporary("none/t-", 0600, &name, &file); },
       ENOENT},
      {"a file as the folder",
       [&](Platform* p) { return p->CreateTemporary("file/t-", 0600, &name, &file); },
       ENOTDIR},
  });
}

TYPED_TEST(PlatformContract, CopyAttributesGivesTheModeAndWhatOwnerItMay) {
  std::string name;
  std::unique_ptr<WritableFile> file;
  ASSERT_EQ(Said(this->p->CreateTemporary("t-", 0600, &name, &file)), "ok");
  FileInfo like;
  like.mode = 0640;
  // Two different ids, so an owner and group given in the wrong order would be seen when the test
  // runs as root.
  like.owner = 4242;
  like.group = 4243;
  // The call has to succeed even when the process may not give files away: the mode is applied and
  // the owner is left as it was. A caller therefore cannot tell from "ok" that the ownership was
  // copied.
  EXPECT_EQ(Said(file->CopyAttributes(like)), "ok");
  FileInfo info;
  ASSERT_EQ(Said(this->p->Inspect(name, false, &info)), "ok");
  EXPECT_EQ(info.mode, 0640u);
  // Both subjects are judged by the real process's rights, so the in-memory platform has to ask
  // the same question about root as the system does.
  const bool root = ::geteuid() == 0;
  EXPECT_EQ(info.owner, root ? 4242u : uint32_t(::geteuid()));
  EXPECT_EQ(info.group, root ? 4243u : uint32_t(::getegid()));
}

TYPED_TEST(PlatformContract, AClosedFileTakesNothingMore) {
  std::string name;
  std::unique_ptr<WritableFile> file;
  ASSERT_EQ(Said(this->p->CreateTemporary("t-", 0600, &name, &file)), "ok");
  ASSERT_EQ(Said(file->Close()), "ok");
  // Systems reuse descriptor numbers, so a closed handle that kept its old one could write into,
  // or close, some other file. Both calls have to be refused with EBADF, and the file stays empty.
  EXPECT_EQ(Said(file->Write("x", 1)), Errno(EBADF));
  EXPECT_EQ(Said(file->Close()), Errno(EBADF));
  EXPECT_EQ(this->Get(name), "");
}

// Writing in place: from the first byte, never emptying, never via a link.

TYPED_TEST(PlatformContract, OpenInPlaceOverwritesFromTheFirstByte) {
  ASSERT_EQ(Said(this->Put("f", "abcdef")), "ok");
  std::unique_ptr<WritableFile> file;
  ASSERT_EQ(Said(this->p->OpenInPlace("f", &file)), "ok");
  EXPECT_EQ(this->Get("f"), "abcdef");  // not emptied by the open
  ASSERT_EQ(Said(file->Write("XY", 2)), "ok");
  ASSERT_EQ(Said(file->Sync()), "ok");
  EXPECT_EQ(this->Get("f"), "XYcdef");
  // The position carries on from the first Write: ten bytes from offset 2 replace "cdef" and
  // extend the file from 6 bytes to 12.
  ASSERT_EQ(Said(file->Write("0123456789", 10)), "ok");
  ASSERT_EQ(Said(file->Close()), "ok");
  EXPECT_EQ(this->Get("f"), "XY0123456789");
}

TYPED_TEST(PlatformContract, WritesInPlaceShowToReadersAlreadyOpen) {
  ASSERT_EQ(Said(this->Put("f", "abc")), "ok");
  std::unique_ptr<ReadableFile> reader;
  std::unique_ptr<WritableFile> writer;
  ASSERT_EQ(Said(this->p->OpenForRead("f", &reader)), "ok");
  ASSERT_EQ(Said(this->p->OpenInPlace("f", &writer)), "ok");
  ASSERT_EQ(Said(writer->Write("XYZW", 4)), "ok");
  // The file had 3 bytes when the reader opened it and has 4 now. Pieces of 2 give "XY" and "ZW",
  // so a reader may not hold on to the contents or the size it found at open.
  EXPECT_EQ(this->ReadAll(reader.get(), 2), "XYZW");
}

TYPED_TEST(PlatformContract, OpenInPlaceRefusesLinksAndFolders) {
  ASSERT_NO_FATAL_FAILURE(this->MakeLandscape());
  std::unique_ptr<WritableFile> f;
  auto open = [&f](const char* name) {
    return [name, &f](Platform* p) { return p->OpenInPlace(name, &f); };
  };
  // The link itself is refused, so ELOOP comes back whether or not its target exists. Just the
  // last part of the path counts: a link to a folder earlier in it is followed, and dirlink/inner
  // opens.
  this->ExpectAll({
      {"missing", open("none"), ENOENT},
      {"link to a file", open("link"), ELOOP},
      {"dangling link", open("dangling"), ELOOP},
      {"folder", open("dir"), EISDIR},
      {"through a folder link", open("dirlink/inner"), 0},
  });
  EXPECT_EQ(this->Get("file"), "abc");
}

// Renames: one step, over files and links, never through a link.

TYPED_TEST(PlatformContract, RenameReplacesAnExistingFile) {
  ASSERT_EQ(Said(this->Put("from", "new")), "ok");
  ASSERT_EQ(Said(this->Put("to", "old")), "ok");
  ASSERT_EQ(Said(this->p->Rename("from", "to")), "ok");
  EXPECT_EQ(this->Get("to"), "new");
  FileInfo info;
  EXPECT_EQ(Said(this->p->Inspect("from", false, &info)), Errno(ENOENT));
  // Renaming a file to its own name succeeds and changes nothing. Code that cleared the
  // destination first would lose the file here.
  ASSERT_EQ(Said(this->p->Rename("to", "to")), "ok");
  EXPECT_EQ(this->Get("to"), "new");
}

TYPED_TEST(PlatformContract, RenameReplacesAndMovesLinksThemselves) {
  ASSERT_NO_FATAL_FAILURE(this->MakeLandscape());
  ASSERT_EQ(Said(this->Put("new", "123")), "ok");
  ASSERT_EQ(Said(this->p->Rename("new", "link")), "ok");
  FileInfo info;
  ASSERT_EQ(Said(this->p->Inspect("link", false, &info)), "ok");
  EXPECT_TRUE(info.regular && !info.link);
  // The link was replaced, not written through, so its former target keeps its bytes.
  EXPECT_EQ(this->Get("file"), "abc");

  ASSERT_EQ(Said(this->p->Rename("dangling", "moved")), "ok");
  ASSERT_EQ(Said(this->p->Inspect("moved", false, &info)), "ok");
  EXPECT_TRUE(info.link);
  // Moving a dangling link must not create the target it names.
  EXPECT_EQ(Said(this->p->Inspect("none", false, &info)), Errno(ENOENT));
}

TYPED_TEST(PlatformContract, RenameRefusals) {
  ASSERT_NO_FATAL_FAILURE(this->MakeLandscape());
  auto rename = [](const char* from, const char* to) {
    return [from, to](Platform* p) { return p->Rename(from, to); };
  };
  // The rows run in turn on one landscape, so a refusal that still changed something could upset
  // the rows after it as well as the two reads below.
  this->ExpectAll({
      {"missing source", rename("none", "x"), ENOENT},
      {"into a missing folder", rename("file", "none/x"), ENOENT},
      {"a file over a folder", rename("file", "dir"), EISDIR},
      {"a folder over a file", rename("dir", "file"), ENOTDIR},
      {"a folder into itself", rename("dir", "dir/sub"), EINVAL},
  });
  EXPECT_EQ(this->Get("file"), "abc");
  EXPECT_EQ(this->Get("dir/inner"), "xyz");
}

TYPED_TEST(PlatformContract, RenameMovesAFolderWithAllItHolds) {
  ASSERT_NO_FATAL_FAILURE(this->MakeLandscape());
  ASSERT_EQ(Said(this->p->Rename("dir", "moved")), "ok");
  EXPECT_EQ(this->Get("moved/inner"), "xyz");
  // A link stores its target's name, not the folder. dirlink still says "dir", which no longer
  // exists, so it dangles after the move.
  EXPECT_EQ(this->Get("dirlink/inner"), std::nullopt);
  ASSERT_TRUE(this->p->CreateDir("empty"));
  // A folder may take the place of another one when that one is empty; "empty" then holds what
  // "moved" held.
  ASSERT_EQ(Said(this->p->Rename("moved", "empty")), "ok");
  EXPECT_EQ(this->Get("empty/inner"), "xyz");
}

// Removing: the name, never a link's target.

TYPED_TEST(PlatformContract, RemoveTakesALinkNotItsTarget) {
  ASSERT_NO_FATAL_FAILURE(this->MakeLandscape());
  ASSERT_EQ(Said(this->p->Remove("link")), "ok");
  ASSERT_EQ(Said(this->p->Remove("dangling")), "ok");
  // dirlink leads to a folder but is itself a link, so it is removed like any other name. A real
  // folder gets EISDIR, as RemoveRefusals shows.
  ASSERT_EQ(Said(this->p->Remove("dirlink")), "ok");
  FileInfo info;
  EXPECT_EQ(Said(this->p->Inspect("link", false, &info)), Errno(ENOENT));
  EXPECT_EQ(this->Get("file"), "abc");
  EXPECT_EQ(this->Get("dir/inner"), "xyz");
  ASSERT_EQ(Said(this->p->Remove("file")), "ok");
  EXPECT_EQ(this->Get("file"), std::nullopt);
}

TYPED_TEST(PlatformContract, RemoveRefusals) {
  ASSERT_NO_FATAL_FAILURE(this->MakeLandscape());
  auto remove = [](const char* name) {
    return [name](Platform* p) { return p->Remove(name); };
  };
  this->ExpectAll({
      {"missing", remove("none"), ENOENT},
      {"folder", remove("dir"), EISDIR},
      {"a file as a folder", remove("file/x"), ENOTDIR},
  });
}

// Looking at names.

TYPED_TEST(PlatformContract, InspectDescribesTheNameOrWhereItLeads) {
  ASSERT_NO_FATAL_FAILURE(this->MakeLandscape());
  // One row per look at a name. At most one of link, folder and regular is set; with follow false
  // a link is described as a link, with follow true as whatever it leads to, or as that lookup's
  // error.
  struct Row {
    const char* name;
    bool follow;
    int error;
    bool link, folder, regular;
    uint64_t size;  // for what is not a folder
  } rows[] = {
      {"file", false, 0, false, false, true, 3},
      {"link", true, 0, false, false, true, 3},
      {"link", false, 0, true, false, false, 4},  // a link's size: its target's length
      {"dir", false, 0, false, true, false, 0},
      {"dirlink", true, 0, false, true, false, 0},
      {"dirlink/inner", false, 0, false, false, true, 3},
      {"dangling", false, 0, true, false, false, 4},
      {"dangling", true, ENOENT, false, false, false, 0},
      {"loop", true, ELOOP, false, false, false, 0},
      {"none", false, ENOENT, false, false, false, 0},
      {"file/x", false, ENOTDIR, false, false, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + (row.follow ? " followed" : ""));
    FileInfo info;
    ASSERT_EQ(Said(this->p->Inspect(row.name, row.follow, &info)), Errno(row.error));
    // After an error the contents of info mean nothing, so the remaining columns go unchecked.
    if (row.error) continue;
    EXPECT_EQ(info.link, row.link);
    EXPECT_EQ(info.folder, row.folder);
    EXPECT_EQ(info.regular, row.regular);
    if (!row.folder) {
      EXPECT_EQ(info.size, row.size);
    }
  }
}

TYPED_TEST(PlatformContract, ResolveLinkFollowsEveryLinkToAFullPath) {
  ASSERT_NO_FATAL_FAILURE(this->MakeLandscape());
  ASSERT_TRUE(this->subject.MakeLink("link", "link2"));
  // A relative target counts from the folder that holds the link, not from the current one: dir/up
  // leads to dir/../file, which is the top-level file.
  ASSERT_TRUE(this->subject.MakeLink("../file", "dir/up"));
  const std::string cwd = this->Cwd();
  // The cases take in two links in a row (link2 to link to file), a link in the middle of a path,
  // and a name with no link in it, which simply comes back as a full path.
  for (auto [name, want] : {std::pair{"link2", "/file"}, {"dir/up", "/file"},
                            {"dirlink/inner", "/dir/inner"}, {"file", "/file"},
                            {"dirlink", "/dir"}}) {
    std::string target;
    EXPECT_EQ(Said(this->p->ResolveLink(name, &target)), "ok") << name;
    EXPECT_EQ(target, cwd + want) << name;
  }
  std::string target;
  auto resolve = [&target](const char* name) {
    return [name, &target](Platform* p) { return p->ResolveLink(name, &target); };
  };
  this->ExpectAll({
      {"dangling", resolve("dangling"), ENOENT},
      {"missing", resolve("none"), ENOENT},
      {"loop", resolve("loop"), ELOOP},
  });
}

TYPED_TEST(PlatformContract, ListFolderNamesEachEntryOnce) {
  ASSERT_NO_FATAL_FAILURE(this->MakeLandscape());
  const std::vector<std::string> top{"dangling", "dir",  "dirlink",
                                     "file",     "link", "loop"};
  for (std::string dir : {std::string("."), this->Cwd(), std::string("dir/..")}) {
    // The old entry must be gone afterwards: ListFolder replaces the vector's contents instead of
    // adding to them. The order of entries is not promised, hence the sort, and "." and ".." are
    // not listed.
    std::vector<std::string> names{"stale"};
    ASSERT_EQ(Said(this->p->ListFolder(dir, &names)), "ok") << dir;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, top) << dir;
  }
  for (const char* dir : {"dir", "dirlink"}) {
    std::vector<std::string> names;
    ASSERT_EQ(Said(this->p->ListFolder(dir, &names)), "ok") << dir;
    EXPECT_EQ(names, std::vector<std::string>{"inner"}) << dir;
  }
  std::vector<std::string> names;
  this->ExpectAll({
      {"missing", [&](Platform* p) { return p->ListFolder("none", &names); }, ENOENT},
      {"a file", [&](Platform* p) { return p->ListFolder("file", &names); }, ENOTDIR},
  });
}

// Folders: made once, searched by pattern; the current one.

TYPED_TEST(PlatformContract, CreateDirMakesANewFolderOnly) {
  ASSERT_NO_FATAL_FAILURE(this->MakeLandscape());
  EXPECT_TRUE(this->p->CreateDir("up"));
  EXPECT_TRUE(this->p->CreateDir(this->Cwd() + "/abs"));
  EXPECT_TRUE(this->p->CreateDir("dirlink/sub"));
  // A name is taken whatever it stands for, a dangling link included. Parents are not made on the
  // way, so none/sub fails as well.
  for (const char* taken : {"up", "file", "link", "dangling", "dir", "none/sub",
                            "file/sub"}) {
    EXPECT_FALSE(this->p->CreateDir(taken)) << taken;
  }
  FileInfo info;
  ASSERT_EQ(Said(this->p->Inspect("dir/sub", false, &info)), "ok");
  EXPECT_TRUE(info.folder);
  // "none" is both the dangling link's target and the parent of none/sub, so one look shows that
  // neither refused call created it.
  EXPECT_EQ(Said(this->p->Inspect("none", false, &info)), Errno(ENOENT));
}

TYPED_TEST(PlatformContract, FindFirstMatchesAFoldersEntries) {
  ASSERT_NO_FATAL_FAILURE(this->MakeLandscape());
  ASSERT_TRUE(this->p->CreateDir("up"));
  const std::string cwd = this->Cwd();
  // In "*.*" the dot is a literal character, so it does not match a name without one. The
  // landscape's names and "inner" have none, and those rows are true through the folder's own "."
  // entry. A folder part that is absent or not a folder means no match, not an error.
  const std::pair<std::string, bool> rows[] = {
      {"up/*.*", true},  // an empty folder still holds "."
      {cwd + "/up/*.*", true},
      {"up/*.TRN", false},
      {"dir/in*", true},
      {"dirlink/*.*", true},
      {"*.*", true},
      {"fi?e", true},
      {"none/*.*", false},
      {"file/*.*", false},
      {"dangling/*.*", false},
  };
  for (const auto& [pattern, found] : rows) {
    EXPECT_EQ(this->p->FindFirst(pattern), found) << pattern;
  }
  ASSERT_EQ(Said(this->Put("up/ZELKIFTP.TRN", "")), "ok");
  // The same pattern gave false while the folder was empty, so the answer follows the folder's
  // current contents.
  EXPECT_TRUE(this->p->FindFirst("up/*.TRN"));
}

TYPED_TEST(PlatformContract, CurrentDirectoryIsWhereNamesResolve) {
  const std::string cwd = this->Cwd();
  ASSERT_FALSE(cwd.empty());
  EXPECT_EQ(cwd[0], '/');
  EXPECT_EQ(this->p->PathSeparator(), '/');
  EXPECT_FALSE(this->p->UppercaseDirectory());
  FileInfo info;
  ASSERT_EQ(Said(this->p->Inspect(cwd, true, &info)), "ok");
  EXPECT_TRUE(info.folder);
  ASSERT_EQ(Said(this->Put("x", "1")), "ok");
  EXPECT_EQ(this->Get(cwd + "/x"), "1");
  std::string again;
  ASSERT_EQ(Said(this->p->ResolveLink(".", &again)), "ok");
  // The current folder is reported with its links already resolved.
  // ResolveLinkFollowsEveryLinkToAFullPath depends on that when it puts cwd in front of the paths
  // it expects.
  EXPECT_EQ(again, cwd);
}

// Lock files: one holder per file, by open, whatever name reached it.

TYPED_TEST(PlatformContract, LockIsHeldPerOpenOfTheFile) {
  std::unique_ptr<LockFile> first, second;
  ASSERT_EQ(Said(this->p->OpenLockFile("lock", &first)), "ok");
  ASSERT_EQ(Said(this->p->OpenLockFile("lock", &second)), "ok");
  EXPECT_EQ(first->Identity(), second->Identity());
  EXPECT_EQ(Said(first->TryLock()), "ok");
  EXPECT_EQ(Said(first->TryLock()), "ok");  // the same open takes it again
  // Both opens are in one process and still exclude each other. Classic fcntl record locks would
  // let the second succeed, since they belong to the process. The refusal also comes at once
  // instead of waiting for the holder.
  EXPECT_EQ(Said(second->TryLock()), Errno(EWOULDBLOCK));
  // Destroying the LockFile is what releases it; after that the waiting open can take the lock
  // without being opened again.
  first.reset();
  EXPECT_EQ(Said(second->TryLock()), "ok");
  std::unique_ptr<LockFile> third;
  ASSERT_EQ(Said(this->p->OpenLockFile("lock", &third)), "ok");
  EXPECT_EQ(Said(third->TryLock()), Errno(EWOULDBLOCK));
}

TYPED_TEST(PlatformContract, LockFileIsTheFileWhateverNameReachedIt) {
  ASSERT_TRUE(this->p->CreateDir("dir"));
  ASSERT_TRUE(this->subject.MakeLink("dir", "dirlink"));
  ASSERT_EQ(Said(this->Put("held", "keep")), "ok");
  std::unique_ptr<LockFile> a, b, other, kept;
  ASSERT_EQ(Said(this->p->OpenLockFile("dir/lock", &a)), "ok");
  ASSERT_EQ(Said(this->p->OpenLockFile(this->Cwd() + "/dirlink/lock", &b)), "ok");
  ASSERT_EQ(Said(this->p->OpenLockFile("other", &other)), "ok");
  ASSERT_EQ(Said(this->p->OpenLockFile("held", &kept)), "ok");
  EXPECT_EQ(a->Identity(), b->Identity());
  EXPECT_NE(a->Identity(), other->Identity());
  EXPECT_EQ(this->Get("dir/lock"), "");  // made when missing
  EXPECT_EQ(this->Get("held"), "keep");  // never emptied
  ASSERT_EQ(Said(a->TryLock()), "ok");
  EXPECT_EQ(Said(other->TryLock()), "ok");
  // A lock file removed and made again is another file, free to lock.
  ASSERT_EQ(Said(this->p->Remove("dir/lock")), "ok");
  ASSERT_EQ(Said(this->p->OpenLockFile("dir/lock", &b)), "ok");
  // `a` still has the removed file open and locked, so the two are alive together and have to
  // differ in identity. Holding a lock on a removed file does not keep others off the new one of
  // that name.
  EXPECT_NE(a->Identity(), b->Identity());
  EXPECT_EQ(Said(b->TryLock()), "ok");
}

// Every user of a shared folder must open the one lock file, whatever
// umask its first run had; a lock file someone made keeps their mode.
TYPED_TEST(PlatformContract, LockFileMadeHereIsReadableByAllWhateverTheUmask) {
  // Set before the files are made, because 077 would cut a requested 0644 down to 0600. The 0644
  // expected below for "made" is therefore reached in spite of the umask.
  this->subject.SetUmask(077);
  std::string name;
  std::unique_ptr<WritableFile> file;
  ASSERT_EQ(Said(this->p->CreateTemporary("theirs.tmp-", 0600, &name, &file)), "ok");
  ASSERT_EQ(Said(file->Close()), "ok");
  ASSERT_EQ(Said(this->p->Rename(name, "theirs")), "ok");
  std::unique_ptr<LockFile> made, found;
  ASSERT_EQ(Said(this->p->OpenLockFile("made", &made)), "ok");
  ASSERT_EQ(Said(this->p->OpenLockFile("theirs", &found)), "ok");
  const struct {
    const char* name;
    uint32_t mode;
  } cases[] = {{"made", 0644}, {"theirs", 0600}};
  for (const auto& c : cases) {
    FileInfo info;
    ASSERT_EQ(Said(this->p->Inspect(c.name, false, &info)), "ok") << c.name;
    // The mask keeps the permission bits along with set-user-ID, set-group-ID and sticky, so an
    // unexpected special bit fails the case too.
    EXPECT_EQ(info.mode & 07777, c.mode) << c.name;
  }
  // Made once: a second open of it changes nothing.
  std::unique_ptr<LockFile> again;
  ASSERT_EQ(Said(this->p->OpenLockFile("made", &again)), "ok");
  EXPECT_EQ(made->Identity(), again->Identity());
}

// A child forked without exec keeps a copy of the holder's open: the
// holder's release frees the lock all the same, and the child letting go of
// its copy (a second child here) leaves the holder's lock as it is.
TYPED_TEST(PlatformContract, ReleasedLockIsFreeThoughAForkedChildKeepsTheOpen) {
  if constexpr (!std::is_same_v<TypeParam, PosixSubject>) {
    GTEST_SKIP() << "the in-memory platform is not shared with a child process";
  } else {
    std::unique_ptr<LockFile> held;
    ASSERT_EQ(Said(this->p->OpenLockFile("lock", &held)), "ok");
    ASSERT_EQ(Said(held->TryLock()), "ok");
    // The pipe carries no data. The first child blocks reading it until no write end is open,
    // which keeps its copy of the lock's open alive as long as the parent wants.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves by _exit so that no destructors run in it: PosixSubject's would delete the
    // folder the parent is still testing in.
    if (child == 0) {
      // Holds its copy until the parent closes the pipe.
      ::close(gate[1]);
      char c;
      while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
      }
      ::_exit(0);
    }
    ::close(gate[0]);
    // The second child also inherits the pipe's write end, but it exits at once and is waited for
    // below, so it cannot keep the first child blocked.
    pid_t letting_go = ::fork();
    ASSERT_GE(letting_go, 0);
    if (letting_go == 0) {
      // Fork shares the open behind the descriptor. For a lock tied to that open, as with flock,
      // an explicit unlock here would drop the parent's lock, so a release in a child has to do no
      // more than close its copy.
      held.reset();
      ::_exit(0);
    }
    int status = 0;
    // Waiting first makes sure the child has let go before the lock is tried; otherwise the next
    // check could pass merely by being early.
    ASSERT_EQ(::waitpid(letting_go, &status, 0), letting_go);
    std::unique_ptr<LockFile> other;
    ASSERT_EQ(Said(this->p->OpenLockFile("lock", &other)), "ok");
    EXPECT_EQ(Said(other->TryLock()), Errno(EWOULDBLOCK));
    other.reset();
    // The first child still has its copy open at this point. Closing the parent's descriptor would
    // not free an flock then, so the holder's release has to unlock explicitly.
    held.reset();
    std::unique_ptr<LockFile> next;
    ASSERT_EQ(Said(this->p->OpenLockFile("lock", &next)), "ok");
    EXPECT_EQ(Said(next->TryLock()), "ok");
    ::close(gate[1]);
    // With the write end closed the child's read returns 0 and it exits; waiting for it leaves no
    // process behind for later tests.
    EXPECT_EQ(::waitpid(child, &status, 0), child);
  }
}

TYPED_TEST(PlatformContract, LockFileRefusesLinksAndFolders) {
  ASSERT_NO_FATAL_FAILURE(this->MakeLandscape());
  std::unique_ptr<LockFile> lock;
  auto open = [&lock](const char* name) {
    return [name, &lock](Platform* p) { return p->OpenLockFile(name, &lock); };
  };
  this->ExpectAll({
      {"link to a file", open("link"), ELOOP},
      {"dangling link", open("dangling"), ELOOP},
      {"folder", open("dir"), EISDIR},
      {"missing folder", open("none/lock"), ENOENT},
  });
  FileInfo info;
  // OpenLockFile creates an absent lock file but not the folder above it. The look also covers the
  // dangling link, whose target has the same name.
  EXPECT_EQ(Said(this->p->Inspect("none", false, &info)), Errno(ENOENT));
  EXPECT_EQ(this->Get("file"), "abc");
}

// The environment, and the OS's words for its errors.

TYPED_TEST(PlatformContract, EnvironmentGivesTheValueAsItIs) {
  const std::string name = "VQRVFY_CONTRACT_VALUE";
  // Values come back byte for byte, with the tab and the escape character unchanged; any cleaning
  // for display is up to the caller. An empty value reads the same as an unset name or a null one,
  // so callers cannot tell these apart.
  for (const char* value : {"plain", "with = and spaces", "tab\there\x1b[0m", ""}) {
    this->subject.SetEnvironment(name, value);
    EXPECT_EQ(this->p->Environment(name.c_str()), value);
  }
  this->subject.SetEnvironment(name, nullptr);
  EXPECT_EQ(this->p->Environment(name.c_str()), "");
  EXPECT_EQ(this->p->Environment(nullptr), "");
}

TYPED_TEST(PlatformContract, OsErrorTextNamesEachErrorMet) {
  ASSERT_NO_FATAL_FAILURE(this->MakeLandscape());
  std::unique_ptr<ReadableFile> f;
  std::unique_ptr<LockFile> held, busy, lock;
  ASSERT_EQ(Said(this->p->OpenLockFile("l", &held)), "ok");
  ASSERT_EQ(Said(held->TryLock()), "ok");
  ASSERT_EQ(Said(this->p->OpenLockFile("l", &busy)), "ok");
  // Six refusals with five different errors: ENOENT, EISDIR twice, ELOOP, ENOTDIR and EWOULDBLOCK.
  // The last needs `held` to have its lock before `busy` tries.
  const IoResult met[] = {
      this->p->OpenForRead("none", &f), this->p->OpenForRead("dir", &f),
      this->p->OpenLockFile("link", &lock), this->p->Remove("dir"),
      this->p->Rename("dir", "file"), busy->TryLock(),
  };
  for (const IoResult& r : met) {
    ASSERT_FALSE(r.ok());
    std::string text = OsErrorText(r.error);
    EXPECT_FALSE(text.empty()) << r.error;
    EXPECT_EQ(text.find("Unknown error"), std::string::npos) << text;
    // The cast matters where char is signed: bytes of 0x80 and above, as in translated UTF-8
    // messages, would be negative and fail. What the check excludes is control characters, line
    // breaks among them.
    for (char c : text) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << text;
  }
}

// What only a real file system has.

TYPED_TEST(PlatformContract, FifoIsNeverTakenForAFileNorWaitedOn) {
  if (const char* why = this->subject.NoFifos()) GTEST_SKIP() << why;
  ASSERT_TRUE(this->subject.MakeFifo("fifo"));
  std::unique_ptr<ReadableFile> in;
  std::unique_ptr<WritableFile> out;
  std::unique_ptr<LockFile> lock;
  // Opening a FIFO normally waits for the other end, and none exists here, so a platform that
  // waited would hang the test. ENXIO is what a non-blocking open for writing gives when there is
  // no reader.
  EXPECT_EQ(Said(this->p->OpenForRead("fifo", &in)), Errno(EISDIR));
  EXPECT_EQ(Said(this->p->OpenInPlace("fifo", &out)), Errno(ENXIO));
  EXPECT_EQ(Said(this->p->OpenLockFile("fifo", &lock)), Errno(EISDIR));
}

TYPED_TEST(PlatformContract, UnwritableFolderStillLetsAFileBeWrittenInPlace) {
  if (const char* why = this->subject.NoPermissions()) GTEST_SKIP() << why;
  ASSERT_TRUE(this->p->CreateDir("ro"));
  ASSERT_EQ(Said(this->Put("ro/f", "abc")), "ok");
  // The order matters: Put needs a writable folder for its temporary and its rename, so the file
  // has to be in place first.
  ASSERT_TRUE(this->subject.MakeUnwritable("ro"));
  std::string name;
  std::unique_ptr<WritableFile> file;
  // A new name needs write permission on the folder, while changing an existing file needs it just
  // on the file, which Put made writable for its owner. That is why the in-place open below
  // succeeds where the temporary cannot be made.
  EXPECT_EQ(Said(this->p->CreateTemporary("ro/f.tmp-", 0600, &name, &file)),
            Errno(EACCES));
  ASSERT_EQ(Said(this->p->OpenInPlace("ro/f", &file)), "ok");
  ASSERT_EQ(Said(file->Write("X", 1)), "ok");
  ASSERT_EQ(Said(file->Close()), "ok");
  EXPECT_EQ(this->Get("ro/f"), "Xbc");
}

}  // namespace
}  // namespace vqrvfy::contract
