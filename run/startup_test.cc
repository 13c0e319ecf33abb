#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "run/module.h"
#include "tests/test_support.h"

namespace vqrvfy {
namespace {

using test::HostBlocks;
using test::ScratchFolder;
using test::TestModule;

std::string Field(const char* p, size_t n) { return std::string(p, n); }

std::string WithNul(const std::string& s) { return s + std::string(1, '\0'); }

TEST(StartUp, BuildsPathsFromTheCurrentDirectory) {
  struct Case {
    const char* dir;
    char sep;
    bool upper;
    const char* upload;
    const char* fein;
    const char* pattern;
  };
  const Case cases[] = {
      {"/work/app", '/', false, "/work/app/UPLOAD", "/work/app/FEINTBL.FLE",
       "/work/app/UPLOAD/*.*"},
      {"c:\\work\\app", '\\', true, "C:\\WORK\\APP\\UPLOAD",
       "C:\\WORK\\APP\\FEINTBL.FLE", "C:\\WORK\\APP\\UPLOAD\\*.*"},
      {"C:\\", '\\', true, "C:\\\\UPLOAD", "C:\\\\FEINTBL.FLE",
       "C:\\\\UPLOAD\\*.*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    TestModule t;
    t.platform.directory = c.dir;
    t.platform.separator = c.sep;
    t.platform.uppercase = c.upper;
    t.platform.real_dirs = false;
    t.platform.find_first_result = true;
    HostBlocks b;
    b.tc[1] = '2';
    t.module->Call(b.tc.data(), b.hs.data(), b.report.data());
    Module& m = *t.module;
    EXPECT_EQ(b.result(), ' ');
    EXPECT_EQ(Field(m.upload_folder.data(), strlen(c.upload) + 1), WithNul(c.upload));
    EXPECT_EQ(Field(m.fein_table_name.data(), strlen(c.fein) + 1), WithNul(c.fein));
    EXPECT_EQ(Field(m.search_pattern.data(), strlen(c.pattern) + 1), WithNul(c.pattern));
    EXPECT_EQ(Field(m.current_directory.data() + 100, 160), std::string(160, ' '));
    EXPECT_EQ(t.platform.created_dirs, std::vector<std::string>{c.upload});
    EXPECT_EQ(t.platform.searches, std::vector<std::string>{c.pattern});
  }
}

TEST(StartUp, RunDateCenturyWindow) {
  const std::pair<int, const char*> cases[] = {
      {1996, "19960521"}, {1999, "19990521"}, {2000, "20000521"},
      {2026, "20260521"}, {2095, "20950521"}, {2096, "19960521"},
  };
  ScratchFolder folder;
  for (const auto& [year, want] : cases) {
    TestModule t;
    t.platform.date = {year, 5, 21};
    HostBlocks b;
    b.tc[1] = '2';
    t.module->Call(b.tc.data(), b.hs.data(), b.report.data());
    EXPECT_EQ(Field(t.module->run_date.data(), 8), want) << year;
  }
}

TEST(StartUp, ResetsOutcomeAndPicksTheDescription) {
  ScratchFolder folder;
  std::string settings = test::SampleSettings();
  settings.replace(0, 30, "ABC" + std::string(27, ' '));
  test::WriteFile("FTPQDA.CFG", settings);
  TestModule t;
  HostBlocks b;
  b.tc[1] = '2';
  b.tc[VQRVFY_TC_RESULT_CODE] = 'U';
  b.tc[VQRVFY_TC_LOG_COUNT] = 33;
  t.module->Call(b.tc.data(), b.hs.data(), b.report.data());
  EXPECT_EQ(b.result(), ' ');
  EXPECT_EQ(b.log_count(), 0);
  // File type '2' picks the second description.
  EXPECT_EQ(Field(t.module->file_type_description.data(), 31),
            WithNul("RESULT FILE                   "));
  const char* title = reinterpret_cast<const char*>(
      t.module->transfer_dialog.block.data() + panel_block::kTitle.offset);
  EXPECT_EQ(Field(title, 20), std::string("File Verification\0  ", 20));
  EXPECT_TRUE(test::Exists("UPLOAD"));
}

TEST(StartUp, FileTypesOtherThanOneTouchNothingElse) {
  for (char type : std::string("023456789")) {
    ScratchFolder folder;
    TestModule t;
    HostBlocks b;
    b.tc[1] = type;
    b.tc[VQRVFY_TC_LOG_COUNT] = 5;
    std::strcpy(b.report.data(), "host text");
    HostBlocks before = b;
    t.module->Call(b.tc.data(), b.hs.data(), b.report.data());
    before.tc[VQRVFY_TC_LOG_COUNT] = before.tc[VQRVFY_TC_LOG_COUNT + 1] = 0;
    before.tc[VQRVFY_TC_RESULT_CODE] = ' ';
    EXPECT_EQ(b.tc, before.tc) << type;
    EXPECT_EQ(b.hs, before.hs);
    EXPECT_EQ(b.report, before.report);
    EXPECT_TRUE(t.display.lines.empty());
    EXPECT_TRUE(test::Exists("UPLOAD"));
  }
}

struct Refusal {
  const char* name;
  std::function<void(TestModule&)> arrange;
  std::string message;
};

TEST(StartUp, RefusalsEndTheRunWithAMessage) {
  const std::string too_long = "/" + std::string(92, 'd');
  const std::vector<Refusal> cases = {
      {"upload folder missing after creation",
       [](TestModule& t) { t.platform.find_first_result = false; },
       "Upload Folder could not be created!\r\n\n(Possible Network Rights issue...)"},
      {"current directory unreadable",
       [](TestModule& t) { t.platform.directory_unreadable = true; },
       "VERIFICATION ERROR: Current folder could not be read!\r\n\r\n"
       "Verification cannot be completed!"},
      {"current directory too long for the paths",
       [too_long](TestModule& t) { t.platform.directory = too_long; },
       "VERIFICATION ERROR: Current folder path is too long!\r\n\r\n"
       "At most 92 characters fit; this one has 93.\r\n\r\n"
       "Verification cannot be completed!"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    TestModule t;
    c.arrange(t);
    HostBlocks b;
    b.tc[1] = '1';
    b.tc[VQRVFY_TC_LOG_COUNT] = 9;
    t.module->Call(b.tc.data(), b.hs.data(), b.report.data());
    EXPECT_EQ(b.result(), 'E');
    EXPECT_EQ(b.log_count(), 0);
    ASSERT_EQ(t.display.lines.size(), 1u);
    std::string json = t.display.lines[0];
    std::string msg = c.message;
    // The recorder escapes CR and LF.
    std::string escaped;
    for (char ch : msg) escaped += ch == '\r' ? "\\r" : ch == '\n' ? "\\n" : std::string(1, ch);
    EXPECT_EQ(json, "{\"panel\":\"FTPERROR\",\"mode\":0,\"title\":\"Error!\",\"message\":\"" +
                        escaped + "\"}");
  }
}

TEST(StartUp, DirectoryOfExactly92CharactersIsAccepted) {
  TestModule t;
  t.platform.directory = "/" + std::string(91, 'd');
  t.platform.real_dirs = false;
  t.platform.find_first_result = true;
  HostBlocks b;
  b.tc[1] = '2';
  t.module->Call(b.tc.data(), b.hs.data(), b.report.data());
  EXPECT_EQ(b.result(), ' ');
  EXPECT_EQ(Field(t.module->upload_folder.data(), 100),
            "/" + std::string(91, 'd') + "/UPLOAD" + std::string(1, '\0'));
}

}  // namespace
}  // namespace vqrvfy
