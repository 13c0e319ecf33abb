// A value as the operator would type it into a shell, in a command the
// output suggests ("chmod 777 /tmp/w", "vqrvfy settings set --ftp-id X").
#ifndef VQRVFY_CLI_OUTPUT_SHELL_WORD_H_
#define VQRVFY_CLI_OUTPUT_SHELL_WORD_H_

#include <string>
#include <string_view>

#include "common/chars/ascii.h"

namespace vqrvfy::cli {

// value as one shell word: as it is when it holds only letters, digits and
// - _ . / @ +, else in single quotes (a quote inside closed, escaped and
// reopened).
inline std::string ShellWord(std::string_view value) {
  bool plain = !value.empty();
  for (char c : value) {
    plain = plain && (IsAsciiAlnum(c) || c == '-' || c == '_' || c == '.' || c == '/' ||
                      c == '@' || c == '+');
  }
  if (plain) return std::string(value);
  std::string out = "'";
  for (char c : value) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_OUTPUT_SHELL_WORD_H_
