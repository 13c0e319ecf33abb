// `vqrvfy settings show|init|set`: reads, creates and edits FTPQDA.CFG.
#ifndef VQRVFY_CLI_SETTINGS_SETTINGS_COMMAND_H_
#define VQRVFY_CLI_SETTINGS_SETTINGS_COMMAND_H_

#include <string>

#include "platform/error.h"
#include "settings/settings_file.h"
#include "cli/args/command_line.h"

namespace vqrvfy::cli {

// Returns the exit status.
int RunSettings(const CommandLine& command_line);

// The edit itself, for `set` and `init`. The fields of o are named as
// ParseCommandLine leaves them. CheckValues: the reason when a value is
// longer than its field or holds a byte that is not printable ASCII. Apply:
// writes each value into its field, padded with spaces, and changes no
// other byte.
Error CheckValues(const SettingsOptions& o);
void Apply(const SettingsOptions& o, SettingsRecord* r);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_SETTINGS_SETTINGS_COMMAND_H_
