// The command's own check of the upload file after a 'U' run, made without
// the module: the file is read again and compared with the input and with
// the provider fields of the settings.
#ifndef VQRVFY_CLI_CHECK_STAGED_CHECK_H_
#define VQRVFY_CLI_CHECK_STAGED_CHECK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "layout/settings_record.h"

namespace vqrvfy::cli {

struct StagedCheck {
  bool ok = false;
  uint64_t records = 0;  // lines in the staged file
  uint64_t size = 0;     // bytes
  std::string sha256;    // of the whole file, lower-case hex
  bool header_inserted = false;
  bool trailer_generated = false;
  std::string trailer_count;  // the last trailer's count as it stands
  // Each names what was expected and what was found.
  std::vector<std::string> problems;
};

// Checks that every line of `staged` is one transfer record and CR LF,
// that the last trailer's count equals the lines, that every record carries
// the provider fields of `settings` where the module stamps them, and that
// every other character is the input's (`input`, the transfer file as the
// module read it). The module's code takes no part: the layouts alone.
StagedCheck CheckStagedFile(const std::string& staged, const std::string& input,
                            const SettingsRecord& settings);

// The provider fields the staged file must carry: those of `settings`, but
// the FEIN and suffix of the provider's line in the FEIN table file
// (layout/fein_record.h) when it has one, since the module stamps what it
// found there. *in_table tells whether it had one.
SettingsRecord ExpectedStamps(const SettingsRecord& settings,
                              const std::string& fein_table, bool* in_table);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_CHECK_STAGED_CHECK_H_
