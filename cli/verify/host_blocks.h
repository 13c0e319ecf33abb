// The three blocks a host hands to VQRVFY, filled and read through the
// offsets of the public header only.
#ifndef VQRVFY_CLI_VERIFY_HOST_BLOCKS_H_
#define VQRVFY_CLI_VERIFY_HOST_BLOCKS_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vqrvfy.h"

namespace vqrvfy::cli {

struct HostBlocks {
  std::array<uint8_t, VQRVFY_TRANSFER_CONTROL_SIZE> transfer_control;
  std::array<uint8_t, VQRVFY_HOST_STATUS_SIZE> host_status;
  std::array<char, VQRVFY_REPORT_TEXT_SIZE> report_text;
};

struct CallInput {
  char mode;       // '1' transfer file, '2' result file
  char file_type;  // a digit
  std::string folder, name;
  uint64_t size;   // at most 99999999
  int32_t session;
};

struct LogEntry {
  std::string date;       // MM/DD/YYYY
  std::string submitted;  // six digits
};

struct CallOutcome {
  char result = ' ';
  std::string folder, name;          // after the call
  std::vector<std::string> summary;  // lines the module appended to ReportText
  std::vector<LogEntry> log;
};

// Blank blocks (spaces; an empty ReportText) with the call's fields set.
void FillBlocks(const CallInput& in, HostBlocks* blocks);
CallOutcome ReadBlocks(const HostBlocks& blocks);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_VERIFY_HOST_BLOCKS_H_
