#include "common/terminal/screen_text.h"

#include "layout/field.h"
#include "layout/latin1_text.h"

namespace vqrvfy {

std::string ForTerminal(std::string_view text, bool utf8, size_t width, bool pad) {
  std::string out;
  size_t cols = 0;
  for (unsigned char c : text) {
    if (cols == width) break;
    if (IsControlByte(c, true)) {
      std::string escaped = EscapedByte(c);
      if (cols + escaped.size() > width) break;
      out += escaped;
      cols += escaped.size();
      continue;
    }
    if (c >= 0x80 && utf8) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(c);
    }
    ++cols;
  }
  if (pad) out.append(width - cols, ' ');
  return out;
}

std::vector<std::string> Wrap(std::string_view line, size_t width) {
  if (width == 0) width = 1;
  std::vector<std::string> out;
  std::string_view rest = line;
  while (rest.size() > width) {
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
    std::string s(value);
    for (char& c : s) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return s.find("UTF-8") != std::string::npos || s.find("UTF8") != std::string::npos;
  }
  return false;
}

}  // namespace vqrvfy
