// A provider FTP ID stored with lower-case letters. The module upper-cases
// it to find it in the FEIN table (whose IDs are upper case) but stamps it
// into every record as stored, so the agency receives a spelling its table
// does not hold.
#ifndef VQRVFY_CLI_SETTINGS_FTP_ID_CASE_H_
#define VQRVFY_CLI_SETTINGS_FTP_ID_CASE_H_

#include <optional>
#include <string>
#include <string_view>

#include "layout/settings_record.h"

namespace vqrvfy::cli {

// The note for the ID in `settings` when it holds a letter a to z, with the
// command that stores it as the table has it; nothing otherwise. in_table:
// the fetched FEIN table lists it (in upper case, the only spelling the
// module matches), so the note can name the table's entry.
std::optional<std::string> FtpIdCaseNote(const SettingsRecord& settings,
                                         bool in_table);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_SETTINGS_FTP_ID_CASE_H_
