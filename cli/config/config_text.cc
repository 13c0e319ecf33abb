#include "cli/config/config_text.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <vector>

#include <toml++/toml.h>

#include "cli/args/command_line.h"
#include "cli/config/config_keys.h"

// Failures are values here, as everywhere in the command: cli/cli.cmake
// builds the whole library with toml++'s exceptions off.
#if TOML_EXCEPTIONS
#error "toml++ must be used with TOML_EXCEPTIONS=0 (cli/cli.cmake)"
#endif

namespace vqrvfy::cli {
namespace {

constexpr char kHeader[] =
    "# The defaults of 'vqrvfy verify' and 'vqrvfy submit' in this folder,\n"
    "# written by 'vqrvfy config set'; options on the command line win over them.\n"
    "# Passwords never go here: they come from VQRVFY_FTP_PASSWORD, a netrc\n"
    "# file or the prompt.\n";

std::string LineOf(const std::string& path, uint32_t line) {
  return path + ":" + std::to_string(line) + ":";
}

std::string SecretRefusal(const std::string& path, uint32_t line, const std::string& key) {
  return LineOf(path, line) + " the key '" + key + "' looks like it holds a secret, and " +
         kNoPasswordsHere + "; remove that line (its value is not repeated)";
}

// In text that is no TOML, toml++ names no keys, and its reason may quote
// the line it stopped at: a line whose key looks like a secret, or the
// failing line when it holds a URL with a password, is refused as such.
std::optional<uint32_t> SecretLine(std::string_view text, uint32_t failing) {
  uint32_t number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line[start] == '#') continue;
    if (LooksLikeSecret(line.substr(0, line.find('='))) ||
        (number == failing && UrlHoldsPassword(line))) {
      return number;
    }
  }
  return std::nullopt;
}

struct SecretKey {
  uint32_t line = 0;
  std::string name;  // dotted from the top: "ftp.password"
};

// The first key, by line, at any depth (tables, arrays of tables, inline
// tables) that looks like a secret.
void FindSecret(const toml::node& node, const std::string& prefix,
                std::optional<SecretKey>* first) {
  if (const toml::table* table = node.as_table()) {
    for (const auto& [key, value] : *table) {
      const std::string name = prefix + std::string(key.str());
      const uint32_t line = key.source().begin.line;
      if (LooksLikeSecret(key.str()) && (!*first || line < (*first)->line)) {
        *first = SecretKey{line, name};
      }
      FindSecret(value, name + ".", first);
    }
  } else if (const toml::array* array = node.as_array()) {
    for (const toml::node& item : *array) FindSecret(item, prefix, first);
  }
}

std::string_view NodeTypeName(toml::node_type type) {
  switch (type) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return TypeName(ConfigType::kString);
    case toml::node_type::integer: return TypeName(ConfigType::kInteger);
    case toml::node_type::floating_point: return "a number with a fraction";
    case toml::node_type::boolean: return TypeName(ConfigType::kBoolean);
    default: return "a date or a time";
  }
}

// The node as the key's type; nothing when it is of another.
std::optional<ConfigValue> ValueOf(const toml::node& node, ConfigType type) {
  switch (type) {
    case ConfigType::kString:
      if (auto v = node.value_exact<std::string>()) return ConfigValue(*v);
      break;
    case ConfigType::kBoolean:
      if (auto v = node.value_exact<bool>()) return ConfigValue(*v);
      break;
    case ConfigType::kInteger:
      if (auto v = node.value_exact<int64_t>()) return ConfigValue(*v);
      break;
  }
  return std::nullopt;
}

// One top-level key and its value, checked and taken.
Error TakeKey(const std::string& path, const toml::key& key, const toml::node& node,
              ConfigValues* values) {
  const std::string name(key.str());
  const std::string at = LineOf(path, key.source().begin.line);
  const ConfigKey* k = FindConfigKey(name);
  if (k == nullptr) {
    return at + " unknown key '" + name + "' (VQRVFY.CONF takes " + ConfigKeyList() + ")";
  }
  const std::string label = at + " " + name;
  std::optional<ConfigValue> value = ValueOf(node, k->type);
  if (!value) {
    return label + " takes " + std::string(TypeName(k->type)) + ", not " +
           std::string(NodeTypeName(node.type()));
  }
  return k->take(label, *value, values);
}

}  // namespace

Error ParseConfigText(std::string_view text, const std::string& path, ConfigValues* values) {
  toml::parse_result parsed = toml::parse(text, std::string_view(path));
  if (!parsed) {
    const toml::source_position where = parsed.error().source().begin;
    if (auto line = SecretLine(text, where.line)) {
      return LineOf(path, *line) + " this line looks like it holds a secret, and " +
             kNoPasswordsHere + "; remove it (it is not repeated)";
    }
    return LineOf(path, where.line) + std::to_string(where.column) + ": " +
           std::string(parsed.error().description());
  }
  const toml::table& table = parsed.table();
  std::optional<SecretKey> secret;
  FindSecret(table, "", &secret);
  if (secret) return SecretRefusal(path, secret->line, secret->name);

  // Refusals in the order of the file's lines.
  std::vector<std::pair<const toml::key*, const toml::node*>> entries;
  for (const auto& [key, node] : table) entries.emplace_back(&key, &node);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.first->source().begin < b.first->source().begin;
  });
  ConfigValues read;
  for (const auto& [key, node] : entries) {
    if (Error e = TakeKey(path, *key, *node, &read)) return e;
  }
  *values = read;
  return std::nullopt;
}

std::string ConfigText(const ConfigValues& values) {
  std::ostringstream out;
  out << kHeader;
  for (const ConfigKey& key : ConfigKeys()) {
    std::optional<ConfigValue> value = key.get(values);
    if (!value) continue;
    // One table per key: toml++ writes a table's keys sorted by name, and
    // the file lists them in the table's order.
    toml::table line;
    std::visit([&](const auto& v) { line.insert(key.name, v); }, *value);
    out << toml::toml_formatter(line) << "\n";
  }
  return out.str();
}

}  // namespace vqrvfy::cli
