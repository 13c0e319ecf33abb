#include "cli/terminal/box_text.h"

#include <vector>

#include "layout/field.h"
#include "cli/terminal/terminal_text.h"

namespace vqrvfy::cli {

std::string BoxText(std::string_view title, std::string_view message, size_t room,
                    bool utf8, bool prompt) {
  if (room < 20) room = 20;
  size_t inner = room - 4;  // "| " and " |"
  // Escaped first, so that its length is its width.
  std::string shown_title = ForTerminal(title, false, title.size() * 4);
  std::vector<std::string> lines;
  size_t longest = shown_title.size() + 4;
  for (const std::string& line : SplitLines(message)) {
    for (std::string& piece : Wrap(Escaped(line), inner)) {
      if (piece.size() > longest) longest = piece.size();
      lines.push_back(std::move(piece));
    }
  }
  if (longest < inner) inner = longest;
  size_t title_cols = shown_title.size() < inner - 4 ? shown_title.size() : inner - 4;
  std::string out = "+-- " + ForTerminal(shown_title, utf8, title_cols) + " ";
  out.append(inner - 2 - title_cols, '-');
  out += "+\r\n";
  for (const std::string& line : lines) {
    out += "| " + ForTerminal(line, utf8, inner, true) + " |\r\n";
  }
  out += "+" + std::string(inner + 2, '-') + "+\r\n";
  if (prompt) out += kBoxPrompt;
  return out;
}

bool ClosesBox(std::string_view burst) {
  if (burst.find_first_of("\r\n") != std::string_view::npos) return true;
  return !burst.empty() && burst.back() == '\x1b';
}

}  // namespace vqrvfy::cli
