/*
 * Routes each dialog by its panel name to the fetch line, the progress or the error box, which
 * share one screen. Whichever part drew last is stopped before another takes over.
 */
#include "cli/terminal/terminal_display.h"

#include <string_view>

#include "cli/terminal/error_box.h"
#include "cli/terminal/terminal_text.h"

namespace vqrvfy::cli {

TerminalDisplay::TerminalDisplay(uint64_t file_size, uint64_t record_bytes)
    : utf8_(TerminalTakesUtf8()),
      screen_(2),
      progress_(&screen_, utf8_, file_size, record_bytes),
      fetch_(&screen_, utf8_) {}

void TerminalDisplay::Show(const VqrvfyDialog& d) {
  std::string_view panel = d.panel ? d.panel : "";
  if (panel == "FETCH") {
    fetch_.Start(d.title, d.message);
    return;
  }
  // Any dialog ends the fetch.
  fetch_.Stop();
  if (panel == "TRANSDLG") {
    progress_.Show(d.title, d.progress, d.status);
  } else if (panel == "FTPERROR") {
    // Ends the drawer thread first, so that no held-back frame lands on the box.
    progress_.Stop();
    ShowErrorBox(&screen_, 0, d.title ? d.title : "", d.message ? d.message : "", utf8_);
    boxed_ = true;
  }
}

void TerminalDisplay::End() {
  // Both parts stop before the erase, or a late frame could put lines back.
  fetch_.Stop();
  progress_.Stop();
  screen_.Erase();
}

}  // namespace vqrvfy::cli
