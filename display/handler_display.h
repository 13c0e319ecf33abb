// A host's own dialogs: the handler that VqrvfySetDialogHandler registers,
// in front of the display that VQRVFY_DISPLAY picks.
#ifndef VQRVFY_DISPLAY_HANDLER_DISPLAY_H_
#define VQRVFY_DISPLAY_HANDLER_DISPLAY_H_

#include "display/panels.h"
#include "vqrvfy.h"

namespace vqrvfy {

// From the next Show() or Announce() on, panels and the FETCH notice go to
// handler, with context, instead of EnvironmentDisplay(); a null handler
// goes back to it. Any thread may call it, the handler itself included.
void SetDialogHandler(VqrvfyDialogHandler handler, void* context) noexcept;

// The display behind GS and the module's own panels. With a handler set,
// each Show() calls it once, on the caller's thread, and puts what it
// returns into the block as the event code (-8010, else 0); the
// environment's display then draws nothing for that call and holds back no
// refresh for Flush(). EndRun() and Restore() always reach the
// environment's display, which only takes down what it drew itself.
Display* ProcessDisplay();

// Shows one dialog, given by its fields as a handler receives it, with the
// display that VQRVFY_DISPLAY picks, whatever handler is registered: for a
// handler that keeps the module's own dialogs while it looks at them. The
// panels are rebuilt from the fields, so the record: line is the one the
// call itself would have made. Returns the event code.
int16_t ShowWithEnvironmentDisplay(const VqrvfyDialog& dialog);

}  // namespace vqrvfy

#endif  // VQRVFY_DISPLAY_HANDLER_DISPLAY_H_
