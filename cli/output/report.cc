/*
 * Sends each failure to stderr and, with json, to stdout as one object; the shorter ReportError
 * overloads end in the one taking `more`, and FinishOutput runs last because it closes stdout.
 */
#include "cli/output/report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/args/command_line.h"
#include "cli/output/json_output.h"
#include "common/text/text.h"

namespace vqrvfy::cli {

int ReportError(int status, const std::string& message, bool json) {
  return ReportError(status, message, json, Json::object());
}

int ReportError(const Failed& failed, bool json) {
  return ReportError(failed.status, failed.reason, json);
}

int ReportError(int status, const std::string& message, bool json, const Json& more) {
  std::fprintf(stderr, "vqrvfy: %s\n", Visible(message).c_str());
  if (status == kExitUsage && !json) std::fputs("Try 'vqrvfy --help'.\n", stderr);
  if (json) {
    Json j;
    j["error"] = JsonText(message);
    j["exit_status"] = status;
    // Assigned last, so an "error" or "exit_status" key in `more` would replace the value set
    // above, though not the status returned.
    for (const auto& [key, value] : more.items()) j[key] = value;
    PrintJson(j);
  }
  return status;
}

int FinishOutput(int status) {
  // A full disk or a closed pipe shows at the flush or the close, or
  // already marked the stream when a line went out.
  errno = 0;
  bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  // Kept before fclose can change errno; it may be 0 when only ferror tells of an earlier failed
  // write, and the message then gives no reason.
  int error = errno;
  if (std::fclose(stdout) != 0 && !failed) {
    failed = true;
    error = errno;
  }
  if (!failed) return status;
  std::fprintf(stderr, "vqrvfy: cannot write the output to standard output%s%s\n",
               error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
  return status == kExitOk ? kExitFailed : status;
}

}  // namespace vqrvfy::cli
