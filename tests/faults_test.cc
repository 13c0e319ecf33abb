// Faults in the middle of a run: the process killed inside a rewrite, the
// data file cut while it is read, the upload folder taken away between runs,
// the FEIN download broken off by the server. Nothing may ever be reported
// 'U' that is not whole, and a later run must succeed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "fein/ftp_client.h"
#include "fein/ftp_limits.h"
#include "run/module.h"
#include "tests/ftp_server_fixture.h"
#include "tests/test_support.h"

namespace vqrvfy {
namespace {

using test::HostBlocks;
using test::ReadFile;
using test::ScratchFolder;
using test::WriteFile;

const std::string kTable = "PROV0001 123456789 AB\r\n";

std::string TransferFile(int data_records) {
  std::vector<std::string> r{test::TransferHeader()};
  for (int i = 1; i <= data_records; ++i) r.push_back(test::TransferData(i));
  r.push_back(test::TransferTrailer(uint64_t(data_records) + 2));
  return test::Lines(r);
}

// Runs a transfer verification of in.dat in the current folder.
char Verify(Platform* platform, FtpClient* ftp, int32_t session = 7,
            test::RecordingDisplay* shown = nullptr) {
  test::RecordingDisplay display;
  Module m({platform, shown ? shown : &display, ftp, 0});
  HostBlocks b;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return '?';
  b.SetText(VQRVFY_TC_FOLDER, 100, cwd);
  b.SetText(VQRVFY_TC_FILE_NAME, 20, "in.dat");
  std::memcpy(b.tc.data() + VQRVFY_TC_FILE_SIZE, "00001000", 8);
  std::memcpy(b.tc.data() + VQRVFY_TC_FTP_SESSION, &session, 4);
  m.Call(b.tc.data(), b.hs.data(), b.report.data());
  return b.result();
}

[[noreturn]] void Die() {
  ::kill(::getpid(), SIGKILL);
  std::abort();
}

// Kills the process at one step of writing the file whose name ends in
// `suffix`: the open, the n-th write (after half of it reached the file),
// the sync, the close, or just before or after the rename over it.
class KillingPlatform final : public PlatformWrapper {
 public:
  enum class Step { kOpen, kWrite, kSync, kClose, kBeforeRename, kAfterRename };
  KillingPlatform(Step step, std::string suffix, int nth = 1)
      : PlatformWrapper(Platform::Default()), step_(step), suffix_(std::move(suffix)), nth_(nth) {}

  IoResult CreateTemporary(const std::string& prefix, uint32_t mode, std::string* path,
                           std::unique_ptr<WritableFile>* file) override {
    IoResult r = PlatformWrapper::CreateTemporary(prefix, mode, path, file);
    if (!r.ok() || !Matches(*path)) return r;
    if (step_ == Step::kOpen) Die();
    file->reset(new File(this, std::move(*file)));
    return r;
  }
  IoResult Rename(const std::string& from, const std::string& to) override {
    if (Matches(to) && step_ == Step::kBeforeRename) Die();
    IoResult r = PlatformWrapper::Rename(from, to);
    if (Matches(to) && step_ == Step::kAfterRename) Die();
    return r;
  }

 private:
  bool Matches(const std::string& path) const {
    return path.find(suffix_) != std::string::npos;
  }
  struct File final : WritableFile {
    File(KillingPlatform* p, std::unique_ptr<WritableFile> f) : owner(p), inner(std::move(f)) {}
    IoResult Write(const char* d, size_t n) override {
      if (owner->step_ == Step::kWrite && ++writes == owner->nth_) {
        inner->Write(d, n / 2);
        Die();
      }
      return inner->Write(d, n);
    }
    IoResult Sync() override {
      if (owner->step_ == Step::kSync) Die();
      return inner->Sync();
    }
    IoResult Close() override {
      if (owner->step_ == Step::kClose) Die();
      return inner->Close();
    }
    IoResult CopyAttributes(const FileInfo& like) override { return inner->CopyAttributes(like); }
    KillingPlatform* owner;
    std::unique_ptr<WritableFile> inner;
    int writes = 0;
  };

  Step step_;
  std::string suffix_;
  int nth_;
};

TEST(FaultsDeathTest, KilledDuringTheSettingsRewriteLeavesAWholeFile) {
  using Step = KillingPlatform::Step;
  const std::string old_settings = test::SampleSettings();
  std::string new_settings = old_settings;
  new_settings.replace(2400, 11, "123456789AB");
  const struct {
    const char* name;
    Step step;
    bool renamed;
  } cases[] = {
      {"at the open", Step::kOpen, false},       {"in the write", Step::kWrite, false},
      {"before the sync", Step::kSync, false},   {"before the close", Step::kClose, false},
      {"before the rename", Step::kBeforeRename, false},
      {"after the rename", Step::kAfterRename, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    WriteFile("FTPQDA.CFG", old_settings);
    WriteFile("in.dat", TransferFile(3));
    test::FakeFtpClient ftp;
    ftp.table = kTable;
    EXPECT_EXIT(
        {
          KillingPlatform killer(c.step, "FTPQDA.CFG");
          Verify(&killer, &ftp);
          std::_Exit(0);
        },
        testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(ReadFile("FTPQDA.CFG"), c.renamed ? new_settings : old_settings);
    // A later run replaces any leftover temporary file and succeeds.
    EXPECT_EQ(Verify(Platform::Default(), &ftp), 'U');
    EXPECT_EQ(ReadFile("FTPQDA.CFG"), new_settings);
    EXPECT_EQ(test::Temporaries(), std::vector<std::string>{});
  }
}

TEST(FaultsDeathTest, KilledWhileWritingTheUploadFileThenRunAgain) {
  ScratchFolder folder;
  WriteFile("FTPQDA.CFG", test::SampleSettings());
  const std::string data = TransferFile(2998);  // 750,000 bytes: several writes
  WriteFile("in.dat", data);
  test::FakeFtpClient ftp;
  ftp.table = kTable;
  EXPECT_EXIT(
      {
        KillingPlatform killer(KillingPlatform::Step::kWrite, "ZELKIFTP.TRN", 2);
        Verify(&killer, &ftp);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGKILL), "");
  // The real name never holds a partial file; the killed run's temporary
  // is left for the next run to remove.
  EXPECT_FALSE(test::Exists("UPLOAD/ZELKIFTP.TRN"));
  EXPECT_EQ(test::Temporaries("UPLOAD").size(), 1u);
  EXPECT_EQ(Verify(Platform::Default(), &ftp), 'U');
  EXPECT_EQ(ReadFile("UPLOAD/ZELKIFTP.TRN").size(), data.size());
  EXPECT_EQ(test::Temporaries("UPLOAD"), std::vector<std::string>{});
}

// Cuts the file it serves to `size` bytes after the first read from it.
class CuttingPlatform final : public PlatformWrapper {
 public:
  CuttingPlatform(std::string name, off_t size)
      : PlatformWrapper(Platform::Default()), name_(std::move(name)), size_(size) {}
  IoResult OpenForRead(const std::string& path, std::unique_ptr<ReadableFile>* file) override {
    IoResult r = PlatformWrapper::OpenForRead(path, file);
    if (r.ok() && path.size() >= name_.size() &&
        path.compare(path.size() - name_.size(), name_.size(), name_) == 0) {
      file->reset(new File(std::move(*file), path, size_));
    }
    return r;
  }

 private:
  struct File final : ReadableFile {
    File(std::unique_ptr<ReadableFile> f, std::string p, off_t s)
        : inner(std::move(f)), path(std::move(p)), size(s) {}
    IoResult Read(char* buf, size_t n, size_t* got) override {
      IoResult r = inner->Read(buf, n, got);
      if (!cut && ::truncate(path.c_str(), size) == 0) cut = true;
      return r;
    }
    std::unique_ptr<ReadableFile> inner;
    std::string path;
    off_t size;
    bool cut = false;
  };
  std::string name_;
  off_t size_;
};

TEST(Faults, DataFileCutWhileItIsRead) {
  const struct {
    const char* name;
    off_t cut_at;
    char result;
    size_t upload_records;  // when 'U'
  } cases[] = {
      // Past the first buffer: the records read so far stand, the rest is
      // gone. A cut between records looks like a file without a trailer.
      {"at a record boundary", 2000 * 250, 'U', 2001},
      {"inside a record", 2000 * 250 + 100, 'E', 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    WriteFile("FTPQDA.CFG", test::SampleSettings());
    WriteFile("in.dat", TransferFile(2998));
    test::FakeFtpClient ftp;
    ftp.table = kTable;
    CuttingPlatform cutter("in.dat", c.cut_at);
    test::RecordingDisplay shown;
    EXPECT_EQ(Verify(&cutter, &ftp, 7, &shown), c.result);
    if (c.result == 'U') {
      std::string up = ReadFile("UPLOAD/ZELKIFTP.TRN");
      ASSERT_EQ(up.size(), c.upload_records * 250);
      char count[32];
      std::snprintf(count, sizeof count, "%08zu", c.upload_records);
      EXPECT_EQ(up.substr(up.size() - 250 + 13, 9), std::string("T") + count);
    } else {
      ASSERT_FALSE(shown.lines.empty());
      EXPECT_NE(shown.lines.back().find("Reading record 2,001 of VQR Transfer file!"),
                std::string::npos)
          << shown.lines.back();
    }
  }
}

TEST(Faults, UploadFolderTakenAwayBetweenRuns) {
  ScratchFolder folder;
  WriteFile("FTPQDA.CFG", test::SampleSettings());
  WriteFile("in.dat", TransferFile(3));
  test::FakeFtpClient ftp;
  ftp.table = kTable;
  ASSERT_EQ(Verify(Platform::Default(), &ftp), 'U');
  std::filesystem::remove_all("UPLOAD");
  EXPECT_EQ(Verify(Platform::Default(), &ftp), 'U');  // made again
  EXPECT_EQ(ReadFile("UPLOAD/ZELKIFTP.TRN").size(), 5u * 250);

  std::filesystem::remove_all("UPLOAD");
  WriteFile("UPLOAD", "a file in the folder's place");
  test::RecordingDisplay shown;
  EXPECT_EQ(Verify(Platform::Default(), &ftp, 7, &shown), 'E');
  ASSERT_EQ(shown.lines.size(), 1u);
  EXPECT_NE(shown.lines[0].find("Upload Folder could not be created!"), std::string::npos);
}

// A download the server breaks off, or one larger than any table may be:
// the run ends with the download message, the earlier table stays, and
// nothing is staged.
TEST(Faults, FeinDownloadThatCannotBeKept) {
  struct Case {
    const char* name;
    test::PyFtpServer::Retr retr;
    uintmax_t sparse_size;  // 0: the table below, whole
    const char* client_text_has;
  };
  const Case cases[] = {
      {"broken off by the server", test::PyFtpServer::Retr::kDrop, 0, ""},
      // Past the limit by more than ASCII mode's line-end changes.
      {"larger than the limit", test::PyFtpServer::Retr::kNormal,
       kMaxFeinTableBytes + 4096, "larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    WriteFile("FTPQDA.CFG", test::SampleSettings());
    WriteFile("in.dat", TransferFile(3));
    WriteFile("FEINTBL.FLE", "PROV0001 999999999 ZZ\r\n");  // an earlier table
    ::mkdir("served", 0755);
    const std::string remote = std::string("served/") + test::kRemoteTableName;
    WriteFile(remote, std::string(4000, '#') + kTable);
    if (c.sparse_size) std::filesystem::resize_file(remote, c.sparse_size);
    test::PyFtpServer server;
    std::string why;
    ASSERT_TRUE(server.Start(folder.path(), folder.path() + "/served", "prov",
                             "s3cret", c.retr, &why))
        << why;
    int32_t session = OpenSession(server.url().c_str(), "prov", "s3cret", 0);
    ASSERT_GT(session, 0);
    test::RecordingDisplay shown;
    EXPECT_EQ(Verify(Platform::Default(), DefaultFtpClient(), session, &shown), 'E');
    CloseSession(session);
    ASSERT_EQ(shown.lines.size(), 1u);
    EXPECT_NE(shown.lines[0].find("Provider FEIN Table could not be downloaded!"),
              std::string::npos);
    EXPECT_NE(shown.lines[0].find(c.client_text_has), std::string::npos)
        << shown.lines[0];
    EXPECT_EQ(shown.lines[0].find("s3cret"), std::string::npos);
    EXPECT_EQ(ReadFile("FEINTBL.FLE"), "PROV0001 999999999 ZZ\r\n");
    for (const auto& e : std::filesystem::directory_iterator(".")) {
      EXPECT_EQ(e.path().filename().string().find("FEINTBL.FLE.tmp-"),
                std::string::npos);
    }
    EXPECT_FALSE(test::Exists("UPLOAD/ZELKIFTP.TRN") &&
                 ReadFile("UPLOAD/ZELKIFTP.TRN").size() > 0);
  }
}

}  // namespace
}  // namespace vqrvfy
