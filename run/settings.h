// The settings file FTPQDA.CFG: one fixed record of 2721 bytes in the
// current directory. The module reads a few fields and carries every other
// byte through unchanged.
#ifndef VQRVFY_RUN_SETTINGS_H_
#define VQRVFY_RUN_SETTINGS_H_

#include <array>
#include <cstddef>

#include "platform/platform.h"
#include "recfile/record_file.h"
#include "run/control_blocks.h"

namespace vqrvfy {

// SettingsRecord, 2721 bytes: FileTypeDescriptions 6 x 30 (0,180), not ours
// (180,2085), ProviderFtpId (2265,8), not ours (2273,8), HeaderText1
// (2281,40), HeaderText2 (2321,40), not ours (2361,39), ProviderFein
// (2400,9), FeinSuffix (2409,2), HeaderCode (2411,9), not ours (2420,301).
namespace settings {
constexpr size_t kSize = 2721;
constexpr Field kFileTypeDescriptions{0, 180};
constexpr size_t kDescriptionWidth = 30;
constexpr Field kProviderFtpId{2265, 8};
constexpr Field kHeaderText1{2281, 40};
constexpr Field kHeaderText2{2321, 40};
constexpr Field kProviderFein{2400, 9};
constexpr Field kFeinSuffix{2409, 2};
constexpr Field kHeaderCode{2411, 9};
static_assert(Tiles(kSize, {kFileTypeDescriptions, {180, 2085},
                            kProviderFtpId, {2273, 8}, kHeaderText1,
                            kHeaderText2, {2361, 39}, kProviderFein,
                            kFeinSuffix, kHeaderCode, {2420, 301}}));
// The name field: 13 characters, no folder; "[U]" marks a file we write.
constexpr char kNameField[] = "FTPQDA.CFG[U]";
static_assert(sizeof kNameField - 1 == 13);
constexpr char kFileName[] = "FTPQDA.CFG";
}  // namespace settings

using SettingsRecord = std::array<char, settings::kSize>;

// Reads the first record of FTPQDA.CFG into *record. The record is cleared
// to spaces first, so a missing or unreadable file leaves spaces, never an
// earlier call's provider. Returns the last operation's status. When
// file_size is given, it receives the file's size (0 when missing).
FileStatus ReadSettings(Platform* platform, FileStatus* shared,
                        SettingsRecord* record, uint64_t* file_size = nullptr);

// Rewrites FTPQDA.CFG with *record as its only record. The new file is
// written beside the old one, synced and renamed over it, so a failed write
// leaves the old file whole. It keeps the old file's permission bits (and
// owner and group where the process may set them); where FTPQDA.CFG is a
// link, the file it leads to is rewritten. In a folder where no new file
// can be made, an existing file is written in place. Returns the last
// operation's status.
FileStatus WriteSettings(Platform* platform, FileStatus* shared,
                         const SettingsRecord& record);

}  // namespace vqrvfy

#endif  // VQRVFY_RUN_SETTINGS_H_
