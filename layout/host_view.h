// The one view of the host's three blocks during a call. They stay live for
// the whole run (DownloadFlag and the summary text change mid-run, and a
// host may watch them), so nothing copies them: every read and write of
// TransferControl, HostStatus and ReportText goes through here.
#ifndef VQRVFY_LAYOUT_HOST_VIEW_H_
#define VQRVFY_LAYOUT_HOST_VIEW_H_

#include <cstdint>
#include <cstring>
#include <string_view>

#include "layout/field.h"
#include "layout/host_blocks.h"

namespace vqrvfy {

class HostView {
 public:
  HostView(void* transfer_control, void* host_status, void* report_text)
      : tc_(static_cast<uint8_t*>(transfer_control)),
        hs_(static_cast<uint8_t*>(host_status)),
        report_(static_cast<char*>(report_text)) {}

  // What the host asks for.
  char mode() const { return char(tc_[tc::kMode.offset]); }
  char file_type() const { return char(tc_[tc::kFileType.offset]); }
  const char* folder() const { return At(tc_, tc::kFolder); }
  const char* file_name() const { return At(tc_, tc::kFileName); }
  const char* file_size() const { return At(tc_, tc::kFileSize); }
  // Read afresh at every use: the host's block is the handle's one source.
  int32_t ftp_session() const { return LoadI32(At(tc_, tc::kFtpSession)); }

  // What the module reports back.
  char result() const { return char(tc_[tc::kResultCode.offset]); }
  void set_result(char code) { tc_[tc::kResultCode.offset] = uint8_t(code); }
  void set_download_flag(char flag) {
    hs_[hs::kDownloadFlag.offset] = uint8_t(flag);
  }
  // Points Folder and FileName at a written file: the folder field as it
  // stands (100 characters), the name with a NUL and blanks to the end.
  void PointAt(const char* folder_field, std::string_view name) {
    std::memcpy(At(tc_, tc::kFolder), folder_field, tc::kFolder.width);
    char* field = At(tc_, tc::kFileName);
    std::memset(field, ' ', tc::kFileName.width);
    FieldBuilder(field, tc::kFileName.width).Add(name).Nul();
  }

  // The submission log: LogCount entries of LogEntries.
  uint16_t log_count() const { return LoadU16(At(tc_, tc::kLogCount)); }
  void set_log_count(uint16_t n) { StoreU16(At(tc_, tc::kLogCount), n); }
  char* log_entry(uint16_t index) {  // from 0
    return At(tc_, tc::kLogEntries) + log_entry::kSize * index;
  }

  // ReportText: NUL-terminated text in a buffer of kReportTextSize bytes.
  char* report_text() { return report_; }

 private:
  uint8_t* tc_;
  uint8_t* hs_;
  char* report_;
};

}  // namespace vqrvfy

#endif  // VQRVFY_LAYOUT_HOST_VIEW_H_
