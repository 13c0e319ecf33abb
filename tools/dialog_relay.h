// The module's dialogs, relayed through the command.
//
// The module records every GS call into a pipe (VQRVFY_DISPLAY=record:...)
// that the command reads as the calls happen; the command shows each dialog
// with the display the operator asked for (the same tty and log displays as
// the module's own) and keeps the error messages. So the command knows the
// message the operator saw, and when the last dialog is over it can clear
// the progress before it prints the outcome. Without a terminal no progress
// is shown, so the module records into a plain file instead, read once the
// run is over: cheaper than a pipe for the many progress lines.
#ifndef VQRVFY_TOOLS_DIALOG_RELAY_H_
#define VQRVFY_TOOLS_DIALOG_RELAY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "display/panels.h"

namespace vqrvfy::cli {

class DialogRelay {
 public:
  enum class Presenter { kTty, kLog };

  // Makes the pipe (or, for the log, the file) in scratch_dir, points
  // VQRVFY_DISPLAY at it and starts reading. nullptr, with the reason, when the pipe cannot be made.
  static std::unique_ptr<DialogRelay> Start(const std::string& scratch_dir,
                                            Presenter presenter,
                                            std::string* error);
  ~DialogRelay();

  // Call after VQRVFY has returned: shows what is still to show, waits
  // until an error box has been closed and clears the progress.
  void Finish();

  // The pipe's path, to remove when done.
  const std::string& path() const { return path_; }
  // The error messages shown so far (all of them once Finish has returned).
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  DialogRelay(std::string path, int fd, std::unique_ptr<Display> display,
              bool shows_progress);
  void ReadRecordFile();
  void ReadLoop();
  // False at the end marker.
  bool HandleLine(const std::string& line);

  std::string path_;
  int fd_;
  std::unique_ptr<Display> display_;
  bool shows_progress_;
  Panel transfer_dialog_;
  Panel error_dialog_;
  std::vector<std::string> messages_;
  std::thread reader_;
  bool finished_ = false;
};

// The error messages recorded in the record file `path` from byte `offset`
// on: for a VQRVFY_DISPLAY=record:PATH that the operator set.
std::vector<std::string> RecordedMessages(const std::string& path,
                                          uint64_t offset);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_TOOLS_DIALOG_RELAY_H_
