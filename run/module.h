// The module's working state and the run sequence of one VQRVFY call.
//
// One Module lives for the process (the C entry owns it); tests make their
// own. Start-up resets the counters, flags and outputs a run depends on and
// rebuilds its paths; the panels' texts, the work records and the settings
// record keep what the previous call left until they are written again.
#ifndef VQRVFY_RUN_MODULE_H_
#define VQRVFY_RUN_MODULE_H_

#include <array>
#include <cstdint>
#include <memory>

#include "display/panels.h"
#include "fein/ftp_client.h"
#include "platform/platform.h"
#include "recfile/record_file.h"
#include "layout/data_records.h"
#include "layout/digits.h"
#include "layout/field.h"
#include "layout/host_blocks.h"
#include "layout/paths.h"
#include "run/flow.h"
#include "run/settings.h"

namespace vqrvfy {

class Module {
 public:
  struct Services {
    Platform* platform;
    Display* display;
    FtpClient* ftp;
    uint32_t pause_ms = 2000;  // the pause at the end of a verification
  };

  explicit Module(const Services& services);
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // One complete run on the host's three blocks.
  void Call(void* transfer_control, void* host_status, void* report_text);

  Services services;

  // The current call's blocks.
  uint8_t* tc = nullptr;
  uint8_t* hs = nullptr;
  char* report = nullptr;

  // The one status field that every file operation leaves.
  FileStatus status;
  SettingsRecord settings_record;
  uint64_t settings_file_size = 0;  // as start-up found FTPQDA.CFG

  // The working folder's lock, held by a transfer run until it returns
  // (empty when the host holds the folder itself).
  std::unique_ptr<LockFile> run_lock;

  // Panels, as long as the module lives.
  Panel transfer_dialog;
  Panel error_dialog;
  Panel file_types_dialog;

  // Fixed by start-up.
  std::array<char, 8> run_date{};  // CCYYMMDD
  std::array<char, settings::kDescriptionWidth + 1> file_type_description{};
  std::array<char, kDirectoryFieldWidth> current_directory{};
  std::array<char, kPathFieldWidth> upload_folder{};
  std::array<char, kPathFieldWidth> fein_table_name{};
  std::array<char, kDirectoryFieldWidth> search_pattern{};

  // Verification counters. Counts are held as numbers and shown as digits;
  // TrailerRecordCount keeps the trailer's own characters, which need not
  // be digits.
  uint64_t record_count = 0;
  uint64_t data_record_count = 0;
  uint64_t expected_record_count = 0;
  std::array<char, kRecordCountWidth> trailer_record_count{};
  bool header_inserted = false;
  bool trailer_seen = false;

  // Work records of the transfer file verification (a record read is
  // handled in the transfer file's record area).
  std::array<char, transfer_record::kLength> header_record{};
  std::array<char, transfer_record::kLength> trailer_record{};

  RecordFile transfer_file;
  RecordFile result_file;
  RecordFile upload_file;
  RecordFile fein_file;

  // Field helpers on the current call's blocks.
  char* tc_field(Field f) { return At(tc, f); }
  char mode() const { return char(tc[tc::kMode.offset]); }
  char file_type() const { return char(tc[tc::kFileType.offset]); }
  void set_result(char code) { tc[tc::kResultCode.offset] = uint8_t(code); }
  char result() const { return char(tc[tc::kResultCode.offset]); }
  char* error_message() { return error_dialog.data_chars(); }
  char* settings(Field f) { return settings_record.data() + f.offset; }
};

// The sequence every failure uses: the error dialog with the message already
// in ErrorMessage, Shutdown, ResultCode 'E'. Returns kEnded.
Flow AbortRun(Module& m);
// Closes every data file whose open flag is set.
void Shutdown(Module& m);
// The first step of every call; kEnded when another transfer run holds the
// folder, the upload folder is missing or a path does not fit its field.
Flow StartUp(Module& m);

}  // namespace vqrvfy

#endif  // VQRVFY_RUN_MODULE_H_
