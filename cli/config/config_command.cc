/*
 * Shows or edits the configuration file in the working folder and reports the outcome as text or
 * JSON. Both actions enter the folder first and end by filling one Shown, which the two printers
 * render. An edit checks the keys given, takes hold of the folder, reads the present file, looks
 * at a link at its name, and only then writes the merged values. That order matters because the
 * write replaces what the read and the look describe. Errors leave through ReportError with a
 * usage or failure status, before Show prints anything.
 */
#include "cli/config/config_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cli/config/config_file.h"
#include "cli/config/config_keys.h"
#include "cli/files/work_dir.h"
#include "cli/output/json_output.h"
#include "cli/output/report.h"
#include "cli/settings/settings_link.h"
#include "common/text/json.h"
#include "common/text/text.h"

namespace vqrvfy::cli {
namespace {

// What `config show` and `config set` print.
struct Shown {
  // After an edit this is changed in memory to describe the new file; it is not read back.
  ConfigFile file;
  bool written = false;
  std::vector<std::string> notes;
};

// The written flag is tested first because Set also moves the state to kRead, which would
// otherwise be named "read".
std::string_view StateName(const Shown& shown) {
  if (shown.written) return "written";
  switch (shown.file.state) {
    case ConfigState::kMissing: return "missing";
    case ConfigState::kRead: return "read";
    case ConfigState::kIgnored: return "ignored";
  }
  return "";
}

// The type held picks the JSON type, so 5 stays a number and true a boolean; unset is null.
Json ValueJson(const std::optional<ConfigValue>& value) {
  if (!value) return nullptr;
  if (auto* text = std::get_if<std::string>(&*value)) return JsonText(*text);
  if (auto* flag = std::get_if<bool>(&*value)) return *flag;
  return std::get<int64_t>(*value);
}

// Strings come from a file: control characters are shown as escapes.
std::string ValueText(const std::optional<ConfigValue>& value) {
  // Left without quotes, so it cannot be mistaken for a string, which is shown in quotes.
  if (!value) return "(not set)";
  if (auto* text = std::get_if<std::string>(&*value)) return "'" + Visible(*text) + "'";
  if (auto* flag = std::get_if<bool>(&*value)) return *flag ? "true" : "false";
  return std::to_string(std::get<int64_t>(*value));
}

void ShowJson(const Shown& shown) {
  Json j;
  j["file"] = JsonText(shown.file.path);
  j["state"] = std::string(StateName(shown));
  const std::string_view ignored = IgnoredName(shown.file.ignored);
  j["ignored_because"] = ignored.empty() ? Json(nullptr) : Json(std::string(ignored));
  Json values = Json::object();
  // Each key gets an entry even when no file was read, so the set of names does not depend on the
  // state.
  for (const ConfigKey& key : ConfigKeys()) {
    values[std::string(key.name)] = ValueJson(key.get(shown.file.values));
  }
  j["values"] = values;
  Json notes = Json::array();
  for (const std::string& n : shown.notes) notes.push_back(JsonText(n));
  j["notes"] = notes;
  j["exit_status"] = kExitOk;
  PrintJson(j);
}

void ShowText(const Shown& shown) {
  std::string state(StateName(shown));
  if (shown.file.state == ConfigState::kMissing) {
    state = "none: verify and submit take their options alone; make one with "
            "'vqrvfy config set'";
  }
  std::printf("Configuration file: %s (%s)\n", Visible(shown.file.path).c_str(),
              state.c_str());
  // Values are listed only for a file that was read; for an ignored one the note carries the
  // reason instead.
  if (shown.file.state == ConfigState::kRead) {
    for (const ConfigKey& key : ConfigKeys()) {
      std::string name(key.name);
      // This pads to 12 columns but would also cut a longer name, so a new key has to fit.
      name.resize(12, ' ');
      std::printf("  %s %-42s (%s)\n", name.c_str(),
                  ValueText(key.get(shown.file.values)).c_str(),
                  std::string(key.about).c_str());
    }
  }
  for (const std::string& n : shown.notes) std::printf("Note: %s\n", Visible(n).c_str());
}

int Show(const Shown& shown, bool json) {
  if (json) ShowJson(shown);
  else ShowText(shown);
  return kExitOk;
}

// The keys given to `config set`, each checked; nothing is written when
// one is refused.
Error TakeGiven(const ConfigOptions& options, ConfigValues* given) {
  // The first refusal ends the loop with earlier keys already in *given, so the caller must drop
  // it on error.
  for (const auto& [option, text] : options.fields) {
    const ConfigKey* key = FindConfigOption(option);
    if (key == nullptr) return "--" + option + " is no key of VQRVFY.CONF";
    if (Error e = TakeOptionValue(*key, "--" + option, text, given)) return e;
  }
  return std::nullopt;
}

// The file as it will be: what was read, with the keys given over it.
ConfigValues Merged(const ConfigFile& file, const ConfigValues& given) {
  // An ignored file adds nothing, so another user's values are not carried into the new one. With
  // server and retries 5 read and retries 4 given, the result keeps the server and has retries 4.
  ConfigValues merged = file.state == ConfigState::kRead ? file.values : ConfigValues{};
  for (const ConfigKey& key : ConfigKeys()) {
    // Each value given was taken once already: taking it again cannot fail.
    if (auto value = key.get(given)) (void)key.take(std::string(key.name), *value, &merged);
  }
  return merged;
}

// What replacing the name did to what was there.
void TellReplaced(const ConfigFile& before, const LinkAtName& link, Shown* shown) {
  // Tested first because a link is also kIgnored, and the other note would not say what becomes of
  // its target.
  if (link.is_link) {
    shown->notes.push_back(std::string(kConfigFileName) + " was a link to " + link.target +
                           "; it is replaced by a file, and " +
                           (link.dangling ? "nothing is made at " + link.target
                                          : link.target + " is left as it was"));
  } else if (before.state == ConfigState::kIgnored) {
    shown->notes.push_back("the " + std::string(kConfigFileName) +
                           " that was there was ignored (" + before.warning +
                           "); it is replaced by a file of your own that holds only the "
                           "keys given now");
  }
}

int Set(const CommandLine& cl, const std::string& work_dir) {
  ConfigValues given;
  if (Error e = TakeGiven(cl.config, &given)) return ReportError(kExitUsage, *e, cl.json);
  // Edits wait for no run: one that holds the folder refuses them.
  if (Error e = HoldWorkDir(work_dir)) return ReportError(kExitFailed, *e, cl.json);
  Shown shown;
  // Stopping here keeps a file that cannot be parsed from being overwritten along with its other
  // keys.
  if (Error e = ReadConfigFile(work_dir, &shown.file)) {
    return ReportError(kExitFailed,
                       *e + "; 'config set' changes nothing until the file is mended or "
                            "removed",
                       cl.json);
  }
  const ConfigFile before = shown.file;
  if (before.ignored == IgnoredBecause::kNotRegularFile) {
    return ReportError(kExitFailed,
                       before.path + " is not a regular file and is not replaced; "
                                     "remove it first",
                       cl.json);
  }
  // This must come before the write, which puts a file in the link's place.
  const LinkAtName link = LookAtLink(before.path);
  shown.file.values = Merged(before, given);
  if (Error e = WriteConfigFile(work_dir, shown.file.values)) {
    return ReportError(kExitFailed, *e, cl.json);
  }
  shown.written = true;
  shown.file.state = ConfigState::kRead;
  shown.file.ignored = IgnoredBecause::kNone;
  TellReplaced(before, link, &shown);
  return Show(shown, cl.json);
}

}  // namespace

int RunConfig(const CommandLine& cl) {
  std::string invoked_in, work_dir;
  if (Error e = EnterWorkDir(cl.directory, &invoked_in, &work_dir)) {
    return ReportError(kExitFailed, *e, cl.json);
  }
  if (cl.config.action == "set") return Set(cl, work_dir);
  Shown shown;
  if (Error e = ReadConfigFile(work_dir, &shown.file)) {
    return ReportError(kExitFailed, *e, cl.json);
  }
  // An ignored file is not a failure of show: its warning becomes a note and the status stays
  // kExitOk.
  if (shown.file.state == ConfigState::kIgnored) shown.notes.push_back(shown.file.warning);
  return Show(shown, cl.json);
}

}  // namespace vqrvfy::cli
