// The two dialogs of a run: the error dialog FTPERROR and the progress
// dialog TRANSDLG. They take texts and counts; the run decides when.
#ifndef VQRVFY_DISPLAY_DIALOGS_H_
#define VQRVFY_DISPLAY_DIALOGS_H_

#include <cstdint>
#include <string_view>

#include "display/panels.h"
#include "failure/failure.h"

namespace vqrvfy {

// Writes the failure's text into ErrorMessage (the rest of the field
// blanks).
void WriteErrorMessage(Panel& error_dialog, const Failure& failure);
// Shows FTPERROR with the failure's text; returns when the operator has
// closed it.
void ShowError(Display* display, Panel& error_dialog, const Failure& failure);

// Redraws TRANSDLG: the file type's description, the share of the expected
// records counted so far, and the count.
void ShowProgress(Display* display, Panel& transfer_dialog,
                  std::string_view description, uint64_t record_count,
                  uint64_t expected_record_count);
// ShowProgress in two steps, for a run that refreshes every ten records:
// the progress line with the description, written once, then each refresh
// with the line as it stands.
void WriteProgressLine(Panel& transfer_dialog, std::string_view description);
void ShowCount(Display* display, Panel& transfer_dialog, uint64_t record_count,
               uint64_t expected_record_count);

// Edits 8 digits into 10 characters "d1d2,d3d4d5,d6d7d8" with leading zeros
// (and the commas after them) shown as blanks.
void EditCount(const char* digits8, char* out10);

// The three digits of PercentDone for a refresh.
void PercentDone(uint64_t record_count, uint64_t expected, char* out3);

}  // namespace vqrvfy

#endif  // VQRVFY_DISPLAY_DIALOGS_H_
