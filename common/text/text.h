// Text that came from outside (paths, file names, settings values, server
// texts, messages) on its way to the command's terminal.
#ifndef VQRVFY_COMMON_TEXT_TEXT_H_
#define VQRVFY_COMMON_TEXT_TEXT_H_

#include <string>
#include <string_view>

namespace vqrvfy {

// Text as it may be shown on a terminal: every control character but the
// line break (bytes below 0x20 other than LF and a CR right before LF,
// 0x7F, and U+0080-U+009F) and every byte that is not part of valid UTF-8
// is written as \xHH, one escape per byte; everything else as it is.
std::string Visible(std::string_view text);

}  // namespace vqrvfy

#endif  // VQRVFY_COMMON_TEXT_TEXT_H_
