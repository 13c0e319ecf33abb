// What one module keeps from one call to the next, and what each call
// starts afresh: three calls in one process, as a host makes them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "layout/data_records.h"
#include "layout/settings_record.h"
#include "run/module.h"
#include "tests/test_support.h"

namespace vqrvfy {
namespace {

using test::HostBlocks;
using test::Lines;
using test::TestModule;
using test::WriteFile;

// A result record of the given type; a trailer states `count`.
std::string ResultRecord(char type, const char* count = "") {
  std::string r(result_record::kLength, ' ');
  r[result_record::kType.offset] = type;
  r.replace(result_record::kTrailerCount.offset, std::strlen(count), count);
  return r;
}

void AskFor(HostBlocks& b, char mode, const std::string& file) {
  b.tc[0] = uint8_t(mode);
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  b.SetText(VQRVFY_TC_FOLDER, 100, cwd);
  b.SetText(VQRVFY_TC_FILE_NAME, 20, file);
  std::memcpy(b.tc.data() + VQRVFY_TC_FILE_SIZE, "00000750", 8);
}

std::string ErrorMessage(TestModule& t) {
  return std::string(t.module->kept.error_dialog.data_chars(), ftperror::kDataSize);
}

TEST(Module, KeepsPanelsAndWorkRecordsAcrossCallsAndCountsEachCallAfresh) {
  test::ScratchFolder folder;
  TestModule t;
  t.platform.pauses.clear();
  t.ftp.table = "PROV0001 123456789 AB\r\n";
  Kept& kept = t.module->kept;

  // 1: a transfer run that inserts a header and generates a trailer.
  WriteFile("FTPQDA.CFG", test::SampleSettings("prov0001"));
  WriteFile("in.dat", Lines({test::TransferData(1), test::TransferData(2)}));
  HostBlocks first;
  AskFor(first, '1', "in.dat");
  t.module->Call(first.tc.data(), first.hs.data(), first.report.data());
  ASSERT_EQ(first.result(), 'U');
  const WorkRecords work = kept.work;
  EXPECT_EQ(work.header[transfer_record::kType.offset], 'H');
  EXPECT_EQ(std::string(work.trailer.data() + transfer_record::kTrailerCount.offset, 8),
            "00000004");

  // 2: a transfer run for a provider the table does not list ends before
  // any record is written: the work records stay as the first call left
  // them, and the settings record is the one read now.
  WriteFile("FTPQDA.CFG", test::SampleSettings("prov0002"));
  HostBlocks second;
  AskFor(second, '1', "in.dat");
  t.module->Call(second.tc.data(), second.hs.data(), second.report.data());
  ASSERT_EQ(second.result(), 'E');
  const std::string message = ErrorMessage(t);
  EXPECT_EQ(message.rfind("VERIFICATION ERROR: Provider FTP ID - \"prov0002\"", 0), 0u)
      << message;
  EXPECT_EQ(std::string(kept.settings_record.data() + settings::kProviderFtpId.offset, 8),
            "prov0002");
  EXPECT_EQ(kept.work.header, work.header);
  EXPECT_EQ(kept.work.trailer, work.trailer);

  // 3: a result run whose trailer states too few records fails without a
  // dialog, so ErrorMessage still holds the second call's text; its counts
  // and log start from nothing.
  WriteFile("out.dat", Lines({ResultRecord('H'), ResultRecord('D'),
                              ResultRecord('T', "00000002")}));
  HostBlocks third;
  AskFor(third, '2', "out.dat");
  const size_t shown = t.display.lines.size();
  t.module->Call(third.tc.data(), third.hs.data(), third.report.data());
  EXPECT_EQ(third.result(), 'E');
  EXPECT_EQ(ErrorMessage(t), message);
  EXPECT_EQ(kept.work.header, work.header);
  EXPECT_EQ(third.log_count(), 1);
  EXPECT_EQ(third.log_entry(1).substr(11), "000001");
  ASSERT_EQ(t.display.lines.size(), shown + 1);  // the last refresh only
  EXPECT_NE(t.display.lines.back().find("Processing record -          3"),
            std::string::npos)
      << t.display.lines.back();
  EXPECT_EQ(t.display.lines.back().find("FTPERROR"), std::string::npos);
}

}  // namespace
}  // namespace vqrvfy
