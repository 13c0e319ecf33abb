// The error dialog on a terminal: a framed box with the title in its top
// border, as the library's tty display and the command's terminal display
// draw it.
#ifndef VQRVFY_COMMON_TERMINAL_FRAMED_BOX_H_
#define VQRVFY_COMMON_TERMINAL_FRAMED_BOX_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace vqrvfy {

// "+-- Error! ---+", one "| line |" per message line (CR LF, LF or CR
// between them), then the bottom border; each line ended with CR LF. The
// box is as wide as its longest line and at most `room` columns (at least
// 20); lines too long are wrapped at a blank. Control characters in the
// title and the message are shown as "\xHH", never obeyed; bytes from 0xA0
// on go in UTF-8 with utf8.
std::string FramedBox(std::string_view title, std::string_view message, size_t room,
                      bool utf8);

}  // namespace vqrvfy

#endif  // VQRVFY_COMMON_TERMINAL_FRAMED_BOX_H_
