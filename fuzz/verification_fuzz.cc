// A whole transfer or result verification on an arbitrary data file, with
// the in-memory platform and an FTP double serving a fixed FEIN table. After
// each input the outcome must be consistent: never 'U' unless the upload
// file holds exactly RecordCount whole records whose trailer count
// matches; ReportText never written past its 5000 bytes; LogCount <= 50.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fein/ftp_client.h"
#include "fuzz/memory_rig.h"
#include "platform/memory_platform.h"
#include "run/run.h"
#include "tests/test_support.h"

using namespace vqrvfy;
using vqrvfy::fuzz::kFolder;
using vqrvfy::fuzz::MakeFolder;
using vqrvfy::fuzz::MemoryFtpClient;

namespace {

void CheckUpload(MemoryPlatform& platform, const RunState& m) {
  std::string up;
  if (!platform.ReadFile("UPLOAD/ZELKIFTP.TRN", &up).ok()) std::abort();
  if (up.size() != m.tally.record_count * 250) std::abort();
  for (size_t at = 0; at < up.size(); at += 250) {
    if (up.compare(at + 248, 2, "\r\n") != 0) std::abort();
  }
  char counted[32];
  std::snprintf(counted, sizeof counted, "%08llu",
                static_cast<unsigned long long>(m.tally.record_count));
  // The last trailer written states the records counted.
  size_t last_trailer = std::string::npos;
  for (size_t at = 0; at < up.size(); at += 250) {
    if (up[at + 13] == 'T') last_trailer = at;
  }
  if (last_trailer == std::string::npos) std::abort();
  if (up.compare(last_trailer + 14, 8, counted) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string folder = kFolder;
  MemoryPlatform platform;
  MakeFolder(platform);
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!platform.WriteFile("in.dat", input).ok()) std::abort();
  platform.read_chunk = data[0] * 53u + 1;
  test::RecordingDisplay display;
  MemoryFtpClient ftp(&platform,
                      "PROV0000 000000000 00\r\nPROV0001 123456789 AB\r\n");
  Module m({&platform, &display, &ftp, 0});

  test::HostBlocks b;
  b.tc[0] = data[0] & 1 ? '1' : '2';
  b.SetText(VQRVFY_TC_FOLDER, 100, folder);
  b.SetText(VQRVFY_TC_FILE_NAME, 20, "in.dat");
  std::memcpy(b.tc.data() + VQRVFY_TC_FILE_SIZE, "00001000", 8);
  // A nearly full ReportText with a guard after it.
  std::vector<char> report(5000 + 64, 'G');
  std::memset(report.data(), 'x', 5000);
  report[4900 + data[0] % 100] = '\0';
  Run run(m.services, m.kept, HostView(b.tc.data(), b.hs.data(), report.data()));
  run.Go();

  for (size_t i = 5000; i < report.size(); ++i) {
    if (report[i] != 'G') std::abort();
  }
  if (b.log_count() > 50) std::abort();
  const char r = b.result();
  if (r != ' ' && r != 'U' && r != 'E') std::abort();
  if (r == 'U') {
    if (b.tc[0] != '1') std::abort();
    CheckUpload(platform, run.state());
  }
  if (r == ' ' && b.tc[0] == '1') std::abort();
  return 0;
}
