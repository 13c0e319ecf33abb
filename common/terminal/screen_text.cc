/*
 * Prepares text for terminal lines byte by byte, with no state kept between calls. Wrap counts raw
 * bytes, so a piece can outgrow its width once ForTerminal escapes it.
 */
#include "common/terminal/screen_text.h"

#include "common/chars/ascii.h"
#include "common/chars/spellings.h"
#include "layout/field.h"

namespace vqrvfy {

std::string ForTerminal(std::string_view text, bool utf8, size_t width, bool pad) {
  std::string out;
  size_t cols = 0;
  for (char byte : text) {
    if (cols == width) break;
    std::string escaped = Escaped(std::string_view(&byte, 1), kTerminalByteSpelling);
    if (escaped.size() > 1) {
      // Stops here instead of skipping, so shorter text after an escape that doesn't fit is
      // dropped too.
      if (cols + escaped.size() > width) break;
      out += escaped;
      cols += escaped.size();
      continue;
    }
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x80 && utf8) {
      // 0xE9 becomes 0xC3 0xA9: two bytes, but one column.
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(c);
    }
    ++cols;
  }
  // cols never passes width, so the subtraction can't wrap around.
  if (pad) out.append(width - cols, ' ');
  return out;
}

std::vector<std::string> Wrap(std::string_view line, size_t width) {
  if (width == 0) width = 1;
  std::vector<std::string> out;
  std::string_view rest = line;
  while (rest.size() > width) {
    // Searching from index width lets a full piece end at the blank after it: "one two three" at 7
    // gives "one two".
    size_t cut = rest.rfind(' ', width);
    if (cut == std::string_view::npos || cut == 0) cut = width;
    out.emplace_back(TrimRight(rest.substr(0, cut)));
    rest.remove_prefix(cut);
    if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
  }
  out.emplace_back(rest);
  return out;
}

bool IsUtf8Locale(std::string_view lc_all, std::string_view lc_ctype,
                  std::string_view lang) {
  for (std::string_view value : {lc_all, lc_ctype, lang}) {
    if (value.empty()) continue;
    const std::string s = AsciiUpper(value);
    // The first non-empty value decides alone, even when it says no.
    return s.find("UTF-8") != std::string::npos || s.find("UTF8") != std::string::npos;
  }
  return false;
}

}  // namespace vqrvfy
