// The library driven as a host drives it: dlopen, dlsym, raw blocks, a real
// current directory, the record display.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tests/test_support.h"
#include "vqrvfy.h"

namespace vqrvfy {
namespace {

using test::HostBlocks;
using test::ReadFile;
using test::ScratchFolder;

// Both pointers stay null when dlopen fails, so a test must check them before calling through.
// RTLD_LOCAL keeps the library's symbols out of the global scope, which is why entries are looked
// up on the handle.
struct Library {
  void* handle = nullptr;
  void (*run)(void*, void*, void*) = nullptr;
  Library() {
    handle = ::dlopen(VQRVFY_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    run = reinterpret_cast<void (*)(void*, void*, void*)>(::dlsym(handle, "VQRVFY"));
  }
};

// The library is loaded at the first use and then shared by the tests of this process; nothing
// unloads it.
Library& Lib() {
  static Library lib;
  return lib;
}

TEST(HostLibrary, ExportsTheFiveEntries) {
  ASSERT_NE(Lib().handle, nullptr) << ::dlerror();
  for (const char* name : {"VQRVFY", "GS", "GSWINAPI", "FtpOpenSession",
                           "FtpCloseSession"}) {
    EXPECT_NE(::dlsym(Lib().handle, name), nullptr) << name;
  }
}

class HostRun : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so Call is not reached with a null
    // pointer.
    ASSERT_NE(Lib().run, nullptr);
    ::setenv("VQRVFY_PAUSE_MS", "0", 1);
    record_ = folder_.path() + "/gs.jsonl";
    ::setenv("VQRVFY_DISPLAY", ("record:" + record_).c_str(), 1);
  }
  void Call(HostBlocks& b) { Lib().run(b.tc.data(), b.hs.data(), b.report.data()); }
  std::string Transcript() { return test::Exists(record_) ? ReadFile(record_) : ""; }

  ScratchFolder folder_;
  std::string record_;
};

TEST_F(HostRun, FileTypeTwoStartsUpAndChangesOnlyTheOutcome) {
  HostBlocks b;
  b.tc[1] = '2';
  // A count that is not zero beforehand, so that the zero expected below shows the call cleared
  // it.
  b.tc[VQRVFY_TC_LOG_COUNT] = 0x34;
  b.tc[VQRVFY_TC_LOG_COUNT + 1] = 0x12;
  std::strcpy(b.report.data(), "host's own text");
  HostBlocks before = b;
  Call(b);
  // Edits the copy taken before the call to the expected outcome. Comparing whole blocks then also
  // catches a write to a byte the call should have left alone.
  before.tc[VQRVFY_TC_LOG_COUNT] = before.tc[VQRVFY_TC_LOG_COUNT + 1] = 0;
  before.tc[VQRVFY_TC_RESULT_CODE] = ' ';
  EXPECT_EQ(b.tc, before.tc);
  EXPECT_EQ(b.hs, before.hs);
  EXPECT_EQ(b.report, before.report);
  struct stat st;
  ASSERT_EQ(::stat("UPLOAD", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(Transcript(), "");
}

TEST_F(HostRun, UploadFolderBlockedByAFileSaysTheFolderCouldNotBeCreated) {
  // A plain file under the folder's name stops its creation even for root, whom folder permissions
  // would not stop.
  test::WriteFile("UPLOAD", "a plain file");
  HostBlocks b;
  b.tc[1] = '2';
  b.tc[VQRVFY_TC_LOG_COUNT] = 3;
  Call(b);
  EXPECT_EQ(b.result(), 'E');
  EXPECT_EQ(b.log_count(), 0);
  EXPECT_EQ(Transcript(),
            "{\"panel\":\"FTPERROR\",\"mode\":0,\"title\":\"Error!\",\"message\":"
            "\"Upload Folder could not be created!\\r\\n\\n(Possible Network "
            "Rights issue...)\"}\n");
}

TEST_F(HostRun, EmptyTransferFileEndsWithEofUponReading) {
  test::WriteFile("empty.dat", "");
  HostBlocks b;
  b.SetText(VQRVFY_TC_FOLDER, 100, folder_.path());
  b.SetText(VQRVFY_TC_FILE_NAME, 20, "empty.dat");
  // The size field holds eight digits with no terminator, so exactly 8 bytes are copied. They
  // agree with the empty file, which leaves the read itself to fail.
  std::memcpy(b.tc.data() + VQRVFY_TC_FILE_SIZE, "00000000", 8);
  Call(b);
  EXPECT_EQ(b.result(), 'E');
  EXPECT_EQ(Transcript(),
            "{\"panel\":\"FTPERROR\",\"mode\":0,\"title\":\"Error!\",\"message\":"
            "\"VERIFICATION ERROR: EOF upon reading VQR Transfer file!\\r\\n\\r\\n"
            "Return Code: 10\"}\n");
  EXPECT_FALSE(test::Exists("UPLOAD/ZELKIFTP.TRN"));
}

TEST(HostLibraryDeathTest, SurvivesAClosedStderr) {
  ScratchFolder folder;
  ::setenv("VQRVFY_DISPLAY", "log", 1);
  // The statement runs in a child process, so closing descriptor 2 leaves the test runner's own
  // stderr open. The child's exit status carries the verdict back: 0 only when the call returned
  // with result 'E'.
  EXPECT_EXIT(
      {
        ::close(2);
        HostBlocks b;
        b.tc[1] = '1';
        b.SetText(VQRVFY_TC_FOLDER, 100, "/nonexistent");
        b.SetText(VQRVFY_TC_FILE_NAME, 20, "x.dat");
        Lib().run(b.tc.data(), b.hs.data(), b.report.data());
        std::_Exit(b.result() == 'E' ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vqrvfy
