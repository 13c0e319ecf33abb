// The keys of VQRVFY.CONF, one table: each key's name in the file and on
// `config set`'s command line, its type, and what it takes. Reading the
// file, `config set` and `config show` all go by it.
#ifndef VQRVFY_CLI_CONFIG_CONFIG_KEYS_H_
#define VQRVFY_CLI_CONFIG_CONFIG_KEYS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "cli/config/config_file.h"
#include "platform/error.h"

namespace vqrvfy::cli {

// Where a password comes from instead; said wherever one is refused.
constexpr char kNoPasswordsHere[] =
    "passwords never go in VQRVFY.CONF: they come from VQRVFY_FTP_PASSWORD, a "
    "netrc file or the prompt";

enum class ConfigType { kString, kBoolean, kInteger };

// A value as the file or the command line gives it.
using ConfigValue = std::variant<std::string, bool, int64_t>;

struct ConfigKey {
  std::string_view name;    // in the file: "send_to"
  std::string_view option;  // config set's option, without "--": "send-to"
  ConfigType type;
  std::string_view about;   // what it is for, as `config show` says
  // Checks a value of the key's type (retries: also its digits as text)
  // and stores it in *values. The reason, starting with `label` ("--retries",
  // "VQRVFY.CONF:3: retries"), when it cannot be taken; a value is never
  // repeated in it.
  Error (*take)(const std::string& label, const ConfigValue& value, ConfigValues* values);
  std::optional<ConfigValue> (*get)(const ConfigValues& values);
};

// Every key, in the order the file and `config show` list them.
std::span<const ConfigKey> ConfigKeys();

// The key named `name` in the file, or nullptr.
const ConfigKey* FindConfigKey(std::string_view name);

// The key `config set --OPTION` names, or nullptr.
const ConfigKey* FindConfigOption(std::string_view option);

// "server, user, send_to, require_tls, retries", for refusals.
std::string ConfigKeyList();

// The type's name in a refusal: "a string", "true or false", "a whole number".
std::string_view TypeName(ConfigType type);

// Takes `config set --OPTION TEXT`: TEXT as the key's type (yes, no, true or
// false for a boolean), checked, into *values. The reason, starting with
// label, when it cannot be taken.
Error TakeOptionValue(const ConfigKey& key, const std::string& label, const std::string& text,
                      ConfigValues* values);

// The user part of a URL's authority ("name" or "name:word" in
// "ftp://name:word@host/"); nothing when it has none, or is no URL.
std::optional<std::string_view> UrlUserInfo(std::string_view url);

// Whether a URL names a password: its user part holds a ':'.
bool UrlHoldsPassword(std::string_view url);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_CONFIG_CONFIG_KEYS_H_
