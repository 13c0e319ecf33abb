// The module's 8-bit (Latin-1) text on its way to a terminal, one rule for
// the library's terminal display and the command's own: control bytes are
// shown, never obeyed. Inline, so that the command, which links only the
// library's exports and common/chars, follows the same rule.
#ifndef VQRVFY_LAYOUT_LATIN1_TEXT_H_
#define VQRVFY_LAYOUT_LATIN1_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "common/chars/ascii.h"
#include "common/chars/spellings.h"

namespace vqrvfy {

// `text` with every control byte other than CR and LF (C0 and DEL; with c1,
// C1 too, which Latin-1 text makes controls) spelled as "\xHH"; other bytes
// pass as they are.
inline std::string VisibleText(std::string_view text, bool c1 = false) {
  return Escaped(text, c1 ? kTerminalSpelling : kLogSpelling);
}

}  // namespace vqrvfy

#endif  // VQRVFY_LAYOUT_LATIN1_TEXT_H_
