// What the module keeps for the process, and its one entry for a call.
//
// One Module lives for the process (the C entry owns it); tests make their
// own. Each call builds a Run (run/run.h) that owns the call's state; what
// the module keeps from one call to the next lives here: the panels' texts,
// the work records, the settings record until it is read again, and the
// record files with their record areas and the one shared status.
#ifndef VQRVFY_RUN_MODULE_H_
#define VQRVFY_RUN_MODULE_H_

#include <cstdint>

#include "display/panels.h"
#include "fein/ftp_client.h"
#include "layout/settings_record.h"
#include "platform/platform.h"
#include "recfile/record_file.h"
#include "verify/verification.h"

namespace vqrvfy {

// The services a run uses, passed in.
struct Services {
  Platform* platform;
  Display* display;
  FtpClient* ftp;
  uint32_t pause_ms = 2000;  // the pause at the end of a verification
};

struct Kept {
  explicit Kept(Platform* platform);
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;

  // The one status field that every file operation leaves.
  FileStatus status;
  SettingsRecord settings_record;
  Panel transfer_dialog;
  Panel error_dialog;
  Panel file_types_dialog;
  WorkRecords work;
  // A record read is handled in its file's record area.
  RecordFile transfer_file;
  RecordFile result_file;
  RecordFile upload_file;
  RecordFile fein_file;
};

class Module {
 public:
  explicit Module(const Services& services)
      : services(services), kept(services.platform) {}
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // One complete run on the host's three blocks; the failure that ended it
  // ('E'), if any.
  Outcome Call(void* transfer_control, void* host_status, void* report_text);

  Services services;
  Kept kept;
};

}  // namespace vqrvfy

#endif  // VQRVFY_RUN_MODULE_H_
