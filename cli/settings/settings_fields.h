// The fields of FTPQDA.CFG that `vqrvfy settings` shows and edits, named as
// on the command line. Offsets and widths come from the module's own layout.
#ifndef VQRVFY_CLI_SETTINGS_SETTINGS_FIELDS_H_
#define VQRVFY_CLI_SETTINGS_SETTINGS_FIELDS_H_

#include <string_view>

#include "layout/settings_record.h"

namespace vqrvfy::cli {

struct SettingsField {
  std::string_view name;   // the option's name without "--"
  Field field;
  bool editable;           // FEIN and suffix come from the agency's table
  std::string_view about;  // for the help text and `settings show`
};

inline constexpr SettingsField kSettingsFields[] = {
    {"ftp-id", settings::kProviderFtpId, true,
     "provider FTP ID, looked up in the FEIN table"},
    {"header-text-1", settings::kHeaderText1, true,
     "first header text, stamped into header and trailer"},
    {"header-text-2", settings::kHeaderText2, true,
     "second header text, stamped into header and trailer"},
    {"header-code", settings::kHeaderCode, true,
     "header code, stamped into header and trailer"},
    {"fein", settings::kProviderFein, false,
     "provider FEIN, taken from the FEIN table by each verification"},
    {"fein-suffix", settings::kFeinSuffix, false,
     "FEIN suffix, taken from the FEIN table by each verification"},
    {"file-type-1", settings::FileTypeDescription(1), true,
     "description of file type 1"},
    {"file-type-2", settings::FileTypeDescription(2), true,
     "description of file type 2"},
    {"file-type-3", settings::FileTypeDescription(3), true,
     "description of file type 3"},
    {"file-type-4", settings::FileTypeDescription(4), true,
     "description of file type 4"},
    {"file-type-5", settings::FileTypeDescription(5), true,
     "description of file type 5"},
    {"file-type-6", settings::FileTypeDescription(6), true,
     "description of file type 6"},
};

inline const SettingsField* FindSettingsField(std::string_view name) {
  for (const SettingsField& f : kSettingsFields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_SETTINGS_SETTINGS_FIELDS_H_
