// The error dialog FTPERROR.
#include <cstring>

#include "display/dialogs.h"
#include "layout/panels.h"

namespace vqrvfy {

// Blanks the field first, so a shorter message leaves no tail of a longer one. Text beyond the
// field's width is dropped.
void WriteErrorMessage(Panel& dialog, const Failure& failure) {
  char* field = dialog.data_chars() + ftperror::kErrorMessage.offset;
  std::memset(field, ' ', ftperror::kErrorMessage.width);
  size_t n = failure.text.size() < ftperror::kErrorMessage.width
                 ? failure.text.size()
                 : ftperror::kErrorMessage.width;
  std::memcpy(field, failure.text.data(), n);
}

// The message must be written before ShowPanel, which displays the panel as it stands.
void ShowError(Display* display, Panel& dialog, const Failure& failure) {
  WriteErrorMessage(dialog, failure);
  ShowPanel(display, dialog);
}

}  // namespace vqrvfy
