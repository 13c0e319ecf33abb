/*
 * Draws a titled message box as one string with CR LF line ends. Title and message are escaped and
 * the message wrapped before the box shrinks to its longest piece, because the borders need the
 * final width.
 */
#include "common/terminal/framed_box.h"

#include <vector>

#include "common/terminal/screen_text.h"
#include "layout/field.h"
#include "layout/latin1_text.h"

namespace vqrvfy {

std::string FramedBox(std::string_view title, std::string_view message, size_t room,
                      bool utf8) {
  if (room < 20) room = 20;
  size_t inner = room - 4;  // "| " and " |"
  // Escaped first, so that its length is its width and no escape is cut.
  std::string shown_title = ForTerminal(title, false, title.size() * 4);
  std::vector<std::string> lines;
  // The added 4 keeps inner at 4 or more even with an empty title, so inner - 4 cannot wrap below
  // zero.
  size_t longest = shown_title.size() + 4;
  for (const std::string& line : SplitLines(message)) {
    for (std::string& piece : Wrap(VisibleText(line, true), inner)) {
      if (piece.size() > longest) longest = piece.size();
      lines.push_back(std::move(piece));
    }
  }
  if (longest < inner) inner = longest;
  size_t title_cols = shown_title.size() < inner - 4 ? shown_title.size() : inner - 4;
  std::string out = "+-- " + ForTerminal(shown_title, utf8, title_cols) + " ";
  // A 5-column title over a short message gives inner 9 and 2 dashes: 13 columns, as in every row.
  out.append(inner - 2 - title_cols, '-');
  out += "+\r\n";
  for (const std::string& line : lines) {
    out += "| " + ForTerminal(line, utf8, inner, true) + " |\r\n";
  }
  out += "+" + std::string(inner + 2, '-') + "+\r\n";
  return out;
}

}  // namespace vqrvfy
