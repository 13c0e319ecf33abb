// The settings record and the FEIN table lookup on arbitrary bytes: the
// first 2721 bytes are the settings file, the rest the downloaded table. A
// check that passes must have taken the FEIN of the first record that lists
// the provider.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "recfile/record_file.h"
#include "run/run.h"
#include "settings/settings.h"
#include "tests/test_support.h"

using namespace vqrvfy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    char tmpl[] = "/tmp/vqrvfy-fuzz.XXXXXX";
    std::string f = ::mkdtemp(tmpl);
    if (::chdir(f.c_str()) != 0) std::abort();
    return f;
  }();
  const size_t settings_size = size < 2721 ? size : 2721;
  test::WriteFile("FTPQDA.CFG", std::string(reinterpret_cast<const char*>(data), settings_size));
  std::string table(reinterpret_cast<const char*>(data) + settings_size, size - settings_size);

  FakePlatform platform;
  test::RecordingDisplay display;
  test::FakeFtpClient ftp;
  ftp.table = table;
  Module m({&platform, &display, &ftp, 0});
  test::HostBlocks b;
  Run run(m.services, m.kept, b.view());
  if (run.StartUp()) std::abort();
  const SettingsRecord before = m.kept.settings_record;
  Outcome failed = run.CheckProviderFein();
  if (failed) run.End(*failed);
  if (m.kept.fein_file.marked_open) std::abort();
  if (failed) {
    if (b.result() != 'E' || display.lines.size() != 1) std::abort();
    return 0;
  }
  // Passed: only the FEIN and suffix changed, and they came from the table.
  for (size_t i = 0; i < before.size(); ++i) {
    if ((i < 2400 || i >= 2411) && before[i] != m.kept.settings_record[i]) std::abort();
  }
  std::string fein(m.kept.settings_record.data() + 2400, 11);
  std::string key(before.data() + 2265, 8);
  for (char& c : key) c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
  // The first table line whose ID matches, read as the record layer does.
  size_t at = 0;
  bool found = false;
  while (at < table.size()) {
    size_t nl = table.find('\n', at);
    std::string line = table.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.resize(21, ' ');
    if (line.compare(0, 8, key) == 0) {
      if (fein != line.substr(9, 9) + line.substr(19, 2)) std::abort();
      found = true;
      break;
    }
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  if (!found) std::abort();
  return 0;
}
