// Shared test helpers: a private current folder, a module wired to test
// doubles, and fixtures for the host blocks, the settings and (from
// tests/test_records.h) the data files.
#ifndef VQRVFY_TESTS_TEST_SUPPORT_H_
#define VQRVFY_TESTS_TEST_SUPPORT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/panels.h"
#include "fein/ftp_client.h"
#include "platform/fake_platform.h"
#include "run/module.h"
#include "run/run.h"
#include "tests/test_records.h"

namespace vqrvfy::test {

// Makes a fresh temporary folder the current directory for the scope and
// removes it afterwards.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// A display that keeps every GS call as the record display's JSON line.
class RecordingDisplay final : public Display {
 public:
  void Show(const PanelView& panel) override;
  void Flush() override { flushes.push_back(lines.size()); }
  std::vector<std::string> lines;
  std::vector<size_t> flushes;  // how many lines there were at each Flush()
  int16_t event_code = 0;       // what the "operator" answers
};

// An FTP client double: serves `table` (or fails with `error_text`) and
// keeps the calls made.
class FakeFtpClient final : public FtpClient {
 public:
  int32_t PrepareSession(int32_t session, int32_t value) override;
  int32_t FetchRemoteFile(int32_t session, const char* local,
                          const char* remote, int32_t, int32_t) override;
  int32_t ReadLastError(int32_t session, char* buf, int32_t size) override;

  std::string table;
  bool fail = false;
  std::string error_text;
  std::vector<std::string> calls;
};

struct HostBlocks;

// A Module on the doubles, for one test.
struct TestModule {
  FakePlatform platform;
  RecordingDisplay display;
  FakeFtpClient ftp;
  std::unique_ptr<Module> module;
  TestModule();
  // One call as Module::Call runs it, with the run kept for a look at the
  // state it owned.
  std::unique_ptr<Run> Go(HostBlocks& blocks);
};

// The three host blocks, filled with recognisable bytes.
struct HostBlocks {
  std::vector<uint8_t> tc, hs;
  std::vector<char> report;
  HostBlocks();
  void SetText(size_t offset, size_t width, const std::string& text);
  std::string Text(size_t offset, size_t width) const;
  char result() const { return char(tc[VQRVFY_TC_RESULT_CODE]); }
  uint16_t log_count() const;
  std::string log_entry(int n) const;  // 1-based
  std::string report_text() const;
  HostView view() { return HostView(tc.data(), hs.data(), report.data()); }
};

// File helpers.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
// The names in `dir` that are temporaries of files the module writes.
std::vector<std::string> Temporaries(const std::string& dir = ".");

// A settings record with recognisable fields.
std::string SampleSettings(const std::string& ftp_id = "PROV0001");

}  // namespace vqrvfy::test

#endif  // VQRVFY_TESTS_TEST_SUPPORT_H_
