// The human report, the way a compiler writes one: a line per finding,
// "FILE:LINE[:COLUMN]: SEVERITY: what: expected ..., found ...", at most
// kTextPerKind of each kind followed by "... and N more", then the shape,
// the structure, the prediction and the totals. Every byte from the file,
// and the name, comes escaped: no control character reaches the terminal.
#ifndef VQRVFY_INSPECT_RENDER_TEXT_H_
#define VQRVFY_INSPECT_RENDER_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "inspect/analysis.h"

namespace vqrvfy::inspect {

constexpr size_t kTextPerKind = 20;

// Lines end with "\n".
std::string RenderText(const Analysis& analysis, std::string_view file_name);

}  // namespace vqrvfy::inspect

#endif  // VQRVFY_INSPECT_RENDER_TEXT_H_
