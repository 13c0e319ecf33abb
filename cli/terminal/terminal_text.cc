/*
 * Small helpers that make text fit for a terminal line, each returning a new string, and the check
 * of whether the locale takes UTF-8.
 */
#include "cli/terminal/terminal_text.h"

#include <cstdlib>

#include "common/chars/spellings.h"
#include "common/chars/utf8.h"
#include "common/terminal/screen_text.h"

namespace vqrvfy::cli {

std::string OperatorText(std::string_view text, bool utf8) {
  return Escaped(text, utf8 ? kOperatorSpelling : kOperatorAsciiSpelling);
}

std::string CutColumns(std::string_view shown, size_t width) {
  size_t at = 0;
  for (size_t cols = 0; at < shown.size() && cols < width; ++cols) {
    size_t n = Utf8Length(shown, at);
    // A length of 0 means no sequence starts here, so one byte is stepped over and the loop still
    // advances.
    at += n == 0 ? 1 : n;
  }
  return std::string(shown.substr(0, at));
}

std::string CollapseBlanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    // An empty result counts as ending in a blank, which drops leading ones; at most one is left
    // to remove at the end.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool TerminalTakesUtf8() {
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string_view(v ? v : "");
  };
  return IsUtf8Locale(env("LC_ALL"), env("LC_CTYPE"), env("LANG"));
}

}  // namespace vqrvfy::cli
