/*
 * Composes the error box's text and judges from the raw key bytes whether it closes.
 */
#include "cli/terminal/box_text.h"

#include "common/terminal/framed_box.h"

namespace vqrvfy::cli {

std::string BoxText(std::string_view title, std::string_view message, size_t room,
                    bool utf8, bool prompt) {
  std::string box = FramedBox(title, message, room, utf8);
  if (prompt) box += kBoxPrompt;
  return box;
}

bool ClosesBox(std::string_view burst) {
  if (burst.find_first_of("\r\n") != std::string_view::npos) return true;
  // The empty test must come first, since back() on an empty view is undefined.
  return !burst.empty() && burst.back() == '\x1b';
}

}  // namespace vqrvfy::cli
