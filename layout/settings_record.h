// The settings file FTPQDA.CFG: one fixed record of 2721 bytes in the
// current directory. The module reads a few fields and carries every other
// byte through unchanged.
#ifndef VQRVFY_LAYOUT_SETTINGS_RECORD_H_
#define VQRVFY_LAYOUT_SETTINGS_RECORD_H_

#include <array>
#include <cstddef>

#include "layout/field.h"

namespace vqrvfy {

// SettingsRecord, 2721 bytes: FileTypeDescriptions 6 x 30 (0,180), not ours
// (180,2085), ProviderFtpId (2265,8), not ours (2273,8), HeaderText1
// (2281,40), HeaderText2 (2321,40), not ours (2361,39), ProviderFein
// (2400,9), FeinSuffix (2409,2), HeaderCode (2411,9), not ours (2420,301).
namespace settings {
constexpr size_t kSize = 2721;
constexpr Field kFileTypeDescriptions{0, 180};
constexpr size_t kDescriptionCount = 6;
constexpr size_t kDescriptionWidth = 30;
static_assert(kDescriptionCount * kDescriptionWidth ==
              kFileTypeDescriptions.width);
// The description of file type `n` (1 to 6).
constexpr Field FileTypeDescription(size_t n) {
  return {kFileTypeDescriptions.offset + kDescriptionWidth * (n - 1),
          kDescriptionWidth};
}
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

}  // namespace vqrvfy

#endif  // VQRVFY_LAYOUT_SETTINGS_RECORD_H_
