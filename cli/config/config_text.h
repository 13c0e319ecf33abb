// VQRVFY.CONF's text: TOML read and written with toml++, the only part of
// the command that speaks TOML.
#ifndef VQRVFY_CLI_CONFIG_CONFIG_TEXT_H_
#define VQRVFY_CLI_CONFIG_CONFIG_TEXT_H_

#include <string>
#include <string_view>

#include "cli/config/config_file.h"
#include "platform/error.h"

namespace vqrvfy::cli {

// Reads the file's text into *values (the keys it gives; the others stay
// empty). The reason, opening with "PATH:LINE:" or "PATH:LINE:COLUMN:",
// when it is no TOML, a key is not one of ConfigKeys() (unknown keys and
// tables included), a value is of the wrong type or not taken, or a key at
// any depth looks like a secret (LooksLikeSecret): then it says that
// passwords never go there. No value, and no part of a line that holds a
// secret-looking key or a URL with a password, is ever repeated.
Error ParseConfigText(std::string_view text, const std::string& path, ConfigValues* values);

// The whole file for values: a comment on what it is, then each key that
// has a value, one line each, in ConfigKeys()'s order.
std::string ConfigText(const ConfigValues& values);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_CONFIG_CONFIG_TEXT_H_
