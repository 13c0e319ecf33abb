/*
 * Puts each test in its own temporary current folder and runs a module against doubles that record
 * what it shows and fetches. The host blocks start as filler bytes, so a byte the module touches
 * stands out from one it left alone. A test makes the folder, writes settings and data files into
 * it, sets fields in the blocks, calls Go, then reads back the blocks, the recorded calls and the
 * files.
 */
#include "tests/test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "display/displays.h"
#include "layout/settings_record.h"

namespace vqrvfy::test {

// A folder that cannot be opened gives an empty list, since the iterator is built with an error
// code.
std::vector<std::string> Temporaries(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    if (name.find(".tmp") != std::string::npos ||
        name.find(".part") != std::string::npos) {
      out.push_back(name);
    }
  }
  return out;
}

ScratchFolder::ScratchFolder() {
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd)) previous_ = cwd;
  std::string tmpl = (std::filesystem::temp_directory_path() / "vqrvfy.XXXXXX").string();
  // mkdtemp overwrites the X's in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  path_ = ::mkdtemp(buf.data());
  if (::chdir(path_.c_str()) != 0) std::abort();
}

ScratchFolder::~ScratchFolder() {
  // Leaves the folder before removing it, so the process is not left in a deleted directory.
  if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) std::abort();
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void RecordingDisplay::Show(const PanelView& panel) {
  panel.set_event_code(event_code);
  lines.push_back(RecordLine(panel));
}

int32_t FakeFtpClient::PrepareSession(int32_t session, int32_t value) {
  calls.push_back("prepare " + std::to_string(session) + " " + std::to_string(value));
  return 0;
}

// The call is recorded before the failure check, so failed attempts show up too; a failure writes
// no local file.
int32_t FakeFtpClient::FetchRemoteFile(int32_t session, const char* local,
                                       const char* remote, int32_t, int32_t) {
  calls.push_back("fetch " + std::to_string(session) + " " + local + " " + remote);
  if (fail) return -1;
  WriteFile(local, table);
  return 1;
}

int32_t FakeFtpClient::ReadLastError(int32_t session, char* buf, int32_t size) {
  calls.push_back("error " + std::to_string(session) + " " + std::to_string(size));
  // Like a client library: up to size bytes, NUL-terminated only if room.
  size_t n = std::min(error_text.size(), size_t(size));
  std::memcpy(buf, error_text.data(), n);
  if (n < size_t(size)) buf[n] = '\0';
  return 0;
}

// The services point at this object's own members, so it must stay where it was built.
TestModule::TestModule()
    : module(std::make_unique<Module>(
          Services{&platform, &display, &ftp, 2000})) {}

// Each call makes a new Run on the same module->kept, so what is kept there carries over between
// calls.
std::unique_ptr<Run> TestModule::Go(HostBlocks& b) {
  auto run = std::make_unique<Run>(module->services, module->kept, b.view());
  run->Go();
  module->services.display->EndRun();
  return run;
}

HostBlocks::HostBlocks()
    : tc(VQRVFY_TRANSFER_CONTROL_SIZE, 0xEE),
      hs(VQRVFY_HOST_STATUS_SIZE, 'h'),
      report(VQRVFY_REPORT_TEXT_SIZE, 'r') {
  report[0] = '\0';
  tc[0] = '1';
  tc[1] = '1';
  // A session handle of 7, little-endian.
  tc[VQRVFY_TC_FTP_SESSION] = 7;
  // Clears the 0xEE filler, or the handle would read 0xEEEEEE07.
  tc[VQRVFY_TC_FTP_SESSION + 1] = tc[VQRVFY_TC_FTP_SESSION + 2] =
      tc[VQRVFY_TC_FTP_SESSION + 3] = 0;
}

// Text as long as the field or longer leaves no terminating zero.
void HostBlocks::SetText(size_t offset, size_t width, const std::string& text) {
  std::memset(tc.data() + offset, 0, width);
  std::memcpy(tc.data() + offset, text.data(), std::min(width, text.size()));
}

std::string HostBlocks::Text(size_t offset, size_t width) const {
  return std::string(reinterpret_cast<const char*>(tc.data() + offset), width);
}

// Low byte first: 0x34 then 0x12 gives 0x1234.
uint16_t HostBlocks::log_count() const {
  return uint16_t(tc[VQRVFY_TC_LOG_COUNT] | tc[VQRVFY_TC_LOG_COUNT + 1] << 8);
}

std::string HostBlocks::log_entry(int n) const {
  return Text(VQRVFY_TC_LOG_ENTRIES + VQRVFY_LOG_ENTRY_SIZE * (n - 1),
              VQRVFY_LOG_ENTRY_SIZE);
}

// Bounded by the block's size, so a report without a NUL comes back whole.
std::string HostBlocks::report_text() const {
  return std::string(report.data(), strnlen(report.data(), report.size()));
}

// A missing file reads as "", the same as an empty one; Exists tells them apart.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string SampleSettings(const std::string& ftp_id) {
  std::string s(settings::kSize, '.');
  PutField(&s, settings::FileTypeDescription(1), "TRANSFER FILE");
  PutField(&s, settings::FileTypeDescription(2), "RESULT FILE");
  PutField(&s, settings::kProviderFtpId, ftp_id);
  PutField(&s, settings::kHeaderText1, "HEADER TEXT ONE");
  PutField(&s, settings::kHeaderText2, "HEADER TEXT TWO");
  PutField(&s, settings::kProviderFein, "000000000");
  PutField(&s, settings::kFeinSuffix, "00");
  PutField(&s, settings::kHeaderCode, "HCODE0001");
  return s;
}

}  // namespace vqrvfy::test
