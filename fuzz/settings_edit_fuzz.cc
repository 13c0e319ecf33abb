// Settings values as `vqrvfy settings` edits them, from arbitrary
// arguments: the input is the arguments after "settings", each ended by a
// NUL, then a second NUL and the settings record as it was (cut or padded
// to 2721 bytes). A value that is accepted is printable ASCII, no longer
// than its field, and lands in its field alone, padded with spaces; every
// other byte of the record stays as it was.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"
#include "cli/args/command_line.h"
#include "cli/settings/settings_command.h"
#include "cli/settings/settings_fields.h"

using namespace vqrvfy;
using namespace vqrvfy::cli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  size_t end = all.find(std::string_view("\0\0", 2));
  std::string_view args_text = all.substr(0, end);
  std::string_view record_text =
      end == std::string_view::npos ? std::string_view() : all.substr(end + 2);

  std::vector<std::string> args{"settings"};
  for (size_t at = 0; at <= args_text.size() && !args_text.empty();) {
    size_t nul = args_text.find('\0', at);
    args.emplace_back(args_text.substr(at, nul - at));
    if (nul == std::string_view::npos) break;
    at = nul + 1;
  }
  SettingsRecord before;
  before.fill('.');
  for (size_t i = 0; i < before.size() && i < record_text.size(); ++i) {
    before[i] = record_text[i];
  }

  CommandLine cl;
  if (ParseCommandLine(args, &cl)) return 0;
  if (cl.command != CommandLine::Command::kSettings) return 0;
  const SettingsOptions& o = cl.settings;
  if (o.action != "set" && o.action != "init") return 0;

  // What should be accepted, from the fields' own widths; the last value
  // given for a field is the one it keeps.
  bool acceptable = true;
  std::map<std::string, std::string> last;
  for (const auto& [name, value] : o.fields) {
    const SettingsField* f = FindSettingsField(name);
    if (f == nullptr || !f->editable) std::abort();  // the parser let it by
    if (value.size() > f->field.width) acceptable = false;
    for (unsigned char c : value) {
      if (c < 0x20 || c > 0x7E) acceptable = false;
    }
    last[name] = value;
  }
  const Error error = CheckValues(o);
  if (error.has_value() == acceptable) std::abort();
  if (!acceptable) {
    // The reason names the option, never a control character.
    for (unsigned char c : *error) {
      if (c < 0x20 || c == 0x7F) std::abort();
    }
    return 0;
  }

  SettingsRecord after = before;
  Apply(o, &after);
  std::vector<bool> edited(after.size(), false);
  for (const auto& [name, value] : last) {
    const Field f = FindSettingsField(name)->field;
    const std::string want = value + std::string(f.width - value.size(), ' ');
    if (std::string(after.data() + f.offset, f.width) != want) std::abort();
    for (size_t i = 0; i < f.width; ++i) edited[f.offset + i] = true;
  }
  for (size_t i = 0; i < after.size(); ++i) {
    if (!edited[i] && after[i] != before[i]) std::abort();
  }
  return 0;
}
