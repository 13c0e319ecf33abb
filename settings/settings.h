// Reading and rewriting the settings file FTPQDA.CFG (its record in
// layout/settings_record.h).
#ifndef VQRVFY_SETTINGS_SETTINGS_H_
#define VQRVFY_SETTINGS_SETTINGS_H_

#include <cstdint>
#include <optional>

#include "platform/platform.h"
#include "recfile/record_file.h"
#include "layout/settings_record.h"
#include "settings/settings_file.h"

namespace vqrvfy {

// Reads the first record of FTPQDA.CFG into *record. The record is cleared
// to spaces first, so a missing or unreadable file leaves spaces, never an
// earlier call's provider. Returns the last operation's status. When
// file_size is given, it receives the file's size, or nothing when there is
// no regular file of that name.
FileStatus ReadSettings(Platform* platform, FileStatus* shared,
                        SettingsRecord* record,
                        std::optional<uint64_t>* file_size = nullptr);

// Rewrites FTPQDA.CFG with *record as its only record. The new file is
// written beside the old one, synced and renamed over it, so a failed write
// leaves the old file whole. It keeps the old file's permission bits (and
// owner and group where the process may set them); where FTPQDA.CFG is a
// link, at_link says what is written. In a folder where no new file can be
// made, an existing file (never a link) is written in place. Returns the
// last operation's status.
FileStatus WriteSettings(Platform* platform, FileStatus* shared,
                         const SettingsRecord& record,
                         AtLink at_link = AtLink::kRewriteItsTarget);

}  // namespace vqrvfy

#endif  // VQRVFY_SETTINGS_SETTINGS_H_
