// The error dialog as the command's terminal display draws it: the shared
// framed box (common/terminal/framed_box.h) with the command's prompt, and
// the keys that close it.
#ifndef VQRVFY_CLI_TERMINAL_BOX_TEXT_H_
#define VQRVFY_CLI_TERMINAL_BOX_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace vqrvfy::cli {

constexpr std::string_view kBoxPrompt = "Press Enter or Esc to continue. ";

// The framed box of the title and message in `room` columns; then
// kBoxPrompt when prompt.
std::string BoxText(std::string_view title, std::string_view message, size_t room,
                    bool utf8, bool prompt);

// Whether a burst of keys read while the box waits closes it: one holding
// Enter (CR or LF), or ending in an Esc that nothing followed within the
// wait for the rest of an escape sequence. An arrow key's "\x1b[A" does
// not close it.
bool ClosesBox(std::string_view burst);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_TERMINAL_BOX_TEXT_H_
