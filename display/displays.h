// The displays that stand in for the dialog library, one per
// VQRVFY_DISPLAY value.
#ifndef VQRVFY_DISPLAY_DISPLAYS_H_
#define VQRVFY_DISPLAY_DISPLAYS_H_

#include <memory>
#include <string>

#include "display/panels.h"

namespace vqrvfy {

// "log": each error dialog becomes the line "Error!" and the message's lines
// on stderr; progress is not written; nothing waits.
std::unique_ptr<Display> MakeLogDisplay(int fd);

// "record:PATH": each call appends one JSON line to PATH (one write per
// line, O_APPEND) and returns at once with event code 0.
std::unique_ptr<Display> MakeRecordDisplay(const std::string& path);

// The JSON line that the record display writes for a panel, without the
// line end.
std::string RecordLine(const PanelView& panel);

}  // namespace vqrvfy

#endif  // VQRVFY_DISPLAY_DISPLAYS_H_
