// inspect's prediction against the module itself: the same bytes go
// through a whole verification (in-memory platform, an FTP double serving a
// table that lists the provider) and through the inspect engine, and the
// two must agree on ResultCode, on the error dialog's text (or on there
// being none), on RecordCount and, after 'U', on whether the command's own
// check of the upload file passes (the check reads real files: the upload
// file and the input are copied to a scratch folder for it). The first
// byte picks the mode (odd: transfer, even: result) and how the bytes
// arrive on either side; the rest is the data file. Inputs are those of
// verification_fuzz.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fein/ftp_client.h"
#include "layout/panels.h"
#include "fuzz/memory_rig.h"
#include "platform/memory_platform.h"
#include "run/run.h"
#include "tests/test_support.h"
#include "inspect/escape.h"
#include "inspect/inspect.h"
#include "cli/check/staged_check.h"

using namespace vqrvfy;
using vqrvfy::fuzz::kFolder;
using vqrvfy::fuzz::MakeFolder;
using vqrvfy::fuzz::MemoryFtpClient;

namespace {

// What the module ended with.
struct Ending {
  char result;
  bool dialog;
  std::string message;  // ErrorMessage up to its last character
  uint64_t record_count;
  std::string upload;        // the upload file, after 'U'
  SettingsRecord settings;   // as the run left them: the FEIN it stamped
};

// A folder of the process's own for the check's two files.
const std::string& ScratchFolder() {
  static const std::string* dir = [] {
    char name[] = "/tmp/vqrvfy-fuzz-check.XXXXXX";
    if (::mkdtemp(name) == nullptr) std::abort();
    std::atexit([] {
      ::unlink((*dir + "/in").c_str());
      ::unlink((*dir + "/staged").c_str());
      ::rmdir(dir->c_str());
    });
    return new std::string(name);
  }();
  return *dir;
}

// The command's own check of the upload file against the input.
bool OwnCheckPasses(std::string_view input, const Ending& e) {
  const std::string& dir = ScratchFolder();
  std::ofstream(dir + "/in", std::ios::binary | std::ios::trunc)
      .write(input.data(), std::streamsize(input.size()));
  std::ofstream(dir + "/staged", std::ios::binary | std::ios::trunc)
      .write(e.upload.data(), std::streamsize(e.upload.size()));
  return cli::CheckStagedFile(dir + "/staged", dir + "/in", e.settings).ok;
}

Ending RunModule(std::string_view input, unsigned char first) {
  MemoryPlatform platform;
  MakeFolder(platform);
  if (!platform.WriteFile("in.dat", input).ok()) std::abort();
  platform.read_chunk = first * 53u + 1;
  test::RecordingDisplay display;
  MemoryFtpClient ftp(&platform, "PROV0000 000000000 00\r\nPROV0001 123456789 AB\r\n");
  Module m({&platform, &display, &ftp, 0});
  test::HostBlocks b;
  b.tc[0] = first & 1 ? '1' : '2';
  b.SetText(VQRVFY_TC_FOLDER, 100, kFolder);
  b.SetText(VQRVFY_TC_FILE_NAME, 20, "in.dat");
  std::memcpy(b.tc.data() + VQRVFY_TC_FILE_SIZE, "00001000", 8);
  Run run(m.services, m.kept, HostView(b.tc.data(), b.hs.data(), b.report.data()));
  run.Go();

  Ending e{b.result(), false, "", run.state().tally.record_count, "", m.kept.settings_record};
  if (e.result == 'U' && b.tc[0] == '1' &&
      !platform.ReadFile(std::string(kFolder) + "/UPLOAD/ZELKIFTP.TRN", &e.upload).ok()) {
    std::abort();
  }
  for (const std::string& line : display.lines) {
    if (line.find("\"panel\":\"FTPERROR\"") != std::string::npos) e.dialog = true;
  }
  std::string_view field(m.kept.error_dialog.data_chars() + ftperror::kErrorMessage.offset,
                         ftperror::kErrorMessage.width);
  const size_t last = field.find_last_not_of(' ');
  if (e.dialog) e.message = std::string(field.substr(0, last == field.npos ? 0 : last + 1));
  return e;
}

[[noreturn]] void Disagree(const char* what, const std::string& said,
                           const std::string& predicted) {
  std::fprintf(stderr, "inspect disagrees with the module on %s:\n  module:  %s\n  inspect: %s\n",
               what, inspect::Escaped(said).c_str(), inspect::Escaped(predicted).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Ending module = RunModule(input, data[0]);

  inspect::MemorySource source(input, data[0] * 7u + 1);
  const inspect::Analysis a = inspect::Inspect(
      source, data[0] & 1 ? inspect::FileKind::kTransfer : inspect::FileKind::kResult);
  const inspect::Prediction& p = a.prediction;
  if (!a.read_error.empty()) Disagree("reading", "", a.read_error);
  if (module.result != p.result_code) {
    Disagree("ResultCode", std::string(1, module.result), std::string(1, p.result_code));
  }
  if (module.dialog != p.dialog) {
    Disagree("the error dialog", module.dialog ? "shown" : "none", p.dialog ? "shown" : "none");
  }
  if (module.message != p.message) Disagree("the message", module.message, p.message);
  if (module.record_count != p.record_count) {
    Disagree("RecordCount", std::to_string(module.record_count), std::to_string(p.record_count));
  }
  if (module.result == 'U' && (data[0] & 1)) {
    const bool passes = OwnCheckPasses(input, module);
    if (passes != p.check_passes) {
      Disagree("the own check of the upload file", passes ? "passes" : "refuses",
               p.check_passes ? "passes" : "refuses");
    }
  }
  return 0;
}
