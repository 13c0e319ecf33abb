// One call of VQRVFY: start-up, the verification when asked for, shutdown.
#include <cstring>

#include "display/dialogs.h"
#include "layout/fein_record.h"
#include "run/module.h"
#include "verify/data_records.h"

namespace vqrvfy {

Module::Module(const Services& s)
    : services(s),
      transfer_dialog(MakeTransferDialog()),
      error_dialog(MakeErrorDialog()),
      file_types_dialog(MakeFileTypesDialog()),
      transfer_file(s.platform, &status, transfer_record::kLength,
                    Organisation::kLine, kPathFieldWidth, true),
      result_file(s.platform, &status, result_record::kLength,
                  Organisation::kLine, kPathFieldWidth, true),
      upload_file(s.platform, &status, transfer_record::kLength,
                  Organisation::kLine, kPathFieldWidth, true,
                  NameMarker::kStripped),
      // The agency's table may carry more than its 21 characters a line.
      fein_file(s.platform, &status, fein_record::kLength, Organisation::kLine,
                kPathFieldWidth, true, NameMarker::kKept, LongLines::kCut) {
  settings_record.fill(' ');
  header_record.fill(' ');
  trailer_record.fill(' ');
  trailer_record_count.fill('0');
}

void Module::Call(void* transfer_control, void* host_status,
                  void* report_text) {
  tc = static_cast<uint8_t*>(transfer_control);
  hs = static_cast<uint8_t*>(host_status);
  report = static_cast<char*>(report_text);
  // The folder is free again however the call ends.
  struct ReleaseFolder {
    Module& m;
    ~ReleaseFolder() { m.run_lock.reset(); }
  } release{*this};
  // AbortRun has shut down and set 'E' when a step ended the run.
  if (StartUp(*this) == Flow::kGoOn &&
      (file_type() != '1' || VerifyDataFile(*this) == Flow::kGoOn)) {
    Shutdown(*this);
  }
  services.display->EndRun();
}

Flow AbortRun(Module& m) {
  ShowError(m);
  Shutdown(m);
  m.set_result('E');
  return Flow::kEnded;
}

void Shutdown(Module& m) {
  for (RecordFile* f : {&m.transfer_file, &m.result_file, &m.upload_file,
                        &m.fein_file}) {
    if (f->marked_open) {
      f->Close();
      f->marked_open = false;
    }
  }
}

}  // namespace vqrvfy
