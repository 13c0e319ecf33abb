#include "cli/config/config_keys.h"

#include "cli/credentials/server.h"
#include "common/chars/ascii.h"

namespace vqrvfy::cli {
namespace {

// Each string goes into an FTP command or a URL: a control character would
// end the command early and start another one.
Error CheckText(const std::string& label, const std::string& text, bool may_be_empty) {
  if (text.empty() && !may_be_empty) return label + " needs a value";
  if (HasControlCharacter(text)) {
    return label + " holds a control character (a byte below 0x20, or 0x7F), which no "
                   "FTP command may hold; the value is not repeated";
  }
  if (UrlHoldsPassword(text)) {
    return label + " carries a password; " + kNoPasswordsHere + " (the value is not repeated)";
  }
  return std::nullopt;
}

// As verify's --server takes it: the refusals it would end with as a usage
// error are the key's own. Whether a folder exists is the run's to say.
Error TakeServer(const std::string& label, const ConfigValue& value, ConfigValues* values) {
  const std::string& text = std::get<std::string>(value);
  if (Error e = CheckText(label, text, false)) return e;
  VerifyOptions options;
  options.server = text;
  Server server;
  auto failed = ResolveServer(options, "/", "/", &server);
  if (failed && failed->status == kExitUsage) {
    // Its reasons name --server, which stands for the key here.
    const std::string& reason = failed->reason;
    constexpr std::string_view kOption = "--server";
    if (reason.starts_with(kOption)) return label + reason.substr(kOption.size());
    return label + ": " + reason;
  }
  values->server = text;
  return std::nullopt;
}

Error TakeUser(const std::string& label, const ConfigValue& value, ConfigValues* values) {
  const std::string& text = std::get<std::string>(value);
  if (Error e = CheckText(label, text, true)) return e;
  if (text.find(':') != std::string::npos) {
    return label + " takes the name only; " + kNoPasswordsHere;
  }
  values->user = text;
  return std::nullopt;
}

Error TakeSendTo(const std::string& label, const ConfigValue& value, ConfigValues* values) {
  const std::string& text = std::get<std::string>(value);
  if (Error e = CheckText(label, text, false)) return e;
  values->send_to = text;
  return std::nullopt;
}

Error TakeRequireTls(const std::string&, const ConfigValue& value, ConfigValues* values) {
  values->require_tls = std::get<bool>(value);
  return std::nullopt;
}

// --retries's own rule, for the option's text and the file's number alike.
Error TakeRetries(const std::string& label, const ConfigValue& value, ConfigValues* values) {
  const std::string text = std::holds_alternative<std::string>(value)
                               ? std::get<std::string>(value)
                               : std::to_string(std::get<int64_t>(value));
  int retries = 0;
  if (Error e = ParseRetries(label, text, &retries)) return e;
  values->retries = retries;
  return std::nullopt;
}

template <typename T>
std::optional<ConfigValue> Get(const std::optional<T>& field) {
  if (!field) return std::nullopt;
  return ConfigValue(*field);
}

constexpr ConfigKey kKeys[] = {
    {"server", "server", ConfigType::kString, "where verify fetches the FEIN table",
     TakeServer, [](const ConfigValues& v) { return Get(v.server); }},
    {"user", "user", ConfigType::kString, "the FTP login", TakeUser,
     [](const ConfigValues& v) { return Get(v.user); }},
    {"send_to", "send-to", ConfigType::kString, "where submit sends", TakeSendTo,
     [](const ConfigValues& v) { return Get(v.send_to); }},
    {"require_tls", "require-tls", ConfigType::kBoolean, "TLS demanded before the login",
     TakeRequireTls, [](const ConfigValues& v) { return Get(v.require_tls); }},
    {"retries", "retries", ConfigType::kInteger, "submit's retries", TakeRetries,
     [](const ConfigValues& v) {
       return v.retries ? std::optional<ConfigValue>(int64_t(*v.retries)) : std::nullopt;
     }},
};

}  // namespace

std::span<const ConfigKey> ConfigKeys() { return kKeys; }

const ConfigKey* FindConfigKey(std::string_view name) {
  for (const ConfigKey& k : kKeys) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

const ConfigKey* FindConfigOption(std::string_view option) {
  for (const ConfigKey& k : kKeys) {
    if (k.option == option) return &k;
  }
  return nullptr;
}

std::string ConfigKeyList() {
  std::string list;
  for (const ConfigKey& k : kKeys) list += (list.empty() ? "" : ", ") + std::string(k.name);
  return list;
}

std::string_view TypeName(ConfigType type) {
  switch (type) {
    case ConfigType::kString: return "a string";
    case ConfigType::kBoolean: return "true or false";
    case ConfigType::kInteger: return "a whole number";
  }
  return "";
}

Error TakeOptionValue(const ConfigKey& key, const std::string& label, const std::string& text,
                      ConfigValues* values) {
  if (key.type != ConfigType::kBoolean) return key.take(label, text, values);
  const std::string word = AsciiLower(text);
  if (word == "yes" || word == "true") return key.take(label, true, values);
  if (word == "no" || word == "false") return key.take(label, false, values);
  return label + " takes yes or no (or true or false)";
}

std::optional<std::string_view> UrlUserInfo(std::string_view url) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  std::string_view authority = url.substr(scheme_end + 3);
  authority = authority.substr(0, authority.find('/'));
  const size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  return authority.substr(0, at);
}

bool UrlHoldsPassword(std::string_view url) {
  std::optional<std::string_view> user = UrlUserInfo(url);
  return user && user->find(':') != std::string_view::npos;
}

}  // namespace vqrvfy::cli
