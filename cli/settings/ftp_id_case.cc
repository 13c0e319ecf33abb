/*
 * Cuts the provider FTP ID out of its fixed-width field, compares it with its upper-case form and,
 * where they differ, words a note with the command that stores the upper-case one; in_table
 * changes only how the match is described.
 */
#include "cli/settings/ftp_id_case.h"

#include "cli/output/shell_word.h"
#include "common/chars/ascii.h"

namespace vqrvfy::cli {

std::optional<std::string> FtpIdCaseNote(const SettingsRecord& settings,
                                         bool in_table) {
  const Field f = settings::kProviderFtpId;
  std::string_view stored(settings.data() + f.offset, f.width);
  // Drops the padding. In a blank field find_last_not_of gives npos, and npos + 1 is 0, so the ID
  // is empty and no note follows.
  stored = stored.substr(0, stored.find_last_not_of(' ') + 1);
  const std::string upper = AsciiUpper(stored);
  if (upper == stored) return std::nullopt;  // no lower-case letter
  std::string id(stored);
  std::string matched = in_table ? "the FEIN table's '" + upper + "'"
                                 : "the FEIN table's IDs in upper case ('" +
                                       upper + "')";
  return "the provider FTP ID '" + id + "' holds lower-case letters: the module "
         "matches it to " + matched + " but stamps it into every record spelled "
         "as it is; store it as the table has it ('vqrvfy settings set --ftp-id " +
         ShellWord(upper) + "')";
}

}  // namespace vqrvfy::cli
