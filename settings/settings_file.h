// FTPQDA.CFG as a host of the module reads and writes it (the command's
// settings editor and its own check): the module's reading and rewriting
// (settings/settings.h) with the platform and record-file layers under them
// out of sight.
#ifndef VQRVFY_SETTINGS_SETTINGS_FILE_H_
#define VQRVFY_SETTINGS_SETTINGS_FILE_H_

#include "layout/settings_record.h"
#include "platform/error.h"

namespace vqrvfy {

// What a rewrite does with a link at FTPQDA.CFG: the module's rewrite
// keeps a link the operator made and rewrites the file it leads to (a link
// that leads to no file is not written through: the rewrite fails); a new
// settings file made on purpose replaces the link itself, and the file it
// leads to is neither written nor lends its permission bits.
enum class AtLink { kRewriteItsTarget, kReplaceIt };

// The first record of FTPQDA.CFG in the current folder; blanks where there
// is none or it cannot be read whole.
SettingsRecord ReadSettingsFile();

// Rewrites FTPQDA.CFG in the current folder as the module does
// (WriteSettings); when it cannot, the system's words for why ("No space
// left on device"), or "file status NN" where the system said nothing.
Error WriteSettingsFile(const SettingsRecord& record, AtLink at_link);

}  // namespace vqrvfy

#endif  // VQRVFY_SETTINGS_SETTINGS_FILE_H_
