// Module text on its way to a terminal: control bytes shown, never obeyed.
#ifndef VQRVFY_DISPLAY_VISIBLE_TEXT_H_
#define VQRVFY_DISPLAY_VISIBLE_TEXT_H_

#include <string>
#include <string_view>

namespace vqrvfy {

// True for a byte a terminal would obey rather than show: below 0x20 and
// 0x7F (C0 and DEL); with c1, 0x80-0x9F too, which Latin-1 text makes C1
// controls.
bool IsControlByte(unsigned char c, bool c1);

// The visible spelling of a control byte: "\x1B".
std::string EscapedByte(unsigned char c);

// `text` with every control byte other than CR and LF (C0 and DEL; with c1,
// C1 too) spelled as "\xHH"; other bytes pass as they are.
std::string VisibleText(std::string_view text, bool c1 = false);

}  // namespace vqrvfy

#endif  // VQRVFY_DISPLAY_VISIBLE_TEXT_H_
