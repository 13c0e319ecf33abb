/*
 * Looks for a password in a text with two case-blind searches, forwards then reversed.
 */
#include "cli/credentials/password_echo.h"

#include <algorithm>

#include "cli/credentials/password.h"
#include "common/chars/ascii.h"

namespace vqrvfy::cli {

bool HoldsPassword(std::string_view text, const std::string& password) {
  // An empty pattern matches at the start, so std::search would report it in any non-empty text.
  if (password.empty()) return false;
  auto same = [](char a, char b) { return AsciiLower(a) == AsciiLower(b); };
  if (std::search(text.begin(), text.end(), password.begin(), password.end(), same) !=
      text.end()) {
    return true;
  }
  std::string reversed(password.rbegin(), password.rend());
  bool held = std::search(text.begin(), text.end(), reversed.begin(), reversed.end(),
                          same) != text.end();
  Wipe(&reversed);
  return held;
}

}  // namespace vqrvfy::cli
