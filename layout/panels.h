// The areas of a panel as the dialog layer takes them: PanelBlock, our own
// packed PanelDefinition, and the PanelData of the module's three panels.
#ifndef VQRVFY_LAYOUT_PANELS_H_
#define VQRVFY_LAYOUT_PANELS_H_

#include <cstddef>

#include "layout/field.h"
#include "layout/settings_record.h"

namespace vqrvfy {

// PanelBlock, 64 bytes: PanelName (0,8), reserved (8,2), EventCode int16
// (10,2), DisplayMode int16 (12,2), Title NUL-terminated (14,20),
// DataLength uint16 (34,2), reserved (36,28).
namespace panel_block {
constexpr size_t kSize = 64;
constexpr Field kName{0, 8};
constexpr Field kEventCode{10, 2};
constexpr Field kDisplayMode{12, 2};
constexpr Field kTitle{14, 20};
constexpr Field kDataLength{34, 2};
static_assert(Tiles(kSize, {kName, {8, 2}, kEventCode, kDisplayMode, kTitle,
                            kDataLength, {36, 28}}));
}  // namespace panel_block

// PanelDefinition, 180 bytes: magic "GSPD" (0,4), window width (4,2) and
// height (6,2) in dialog units, font height (8,2), control count (10,2), then
// up to 8 controls of 21 bytes from offset 12. Integers little-endian.
namespace panel_def {
constexpr size_t kSize = 180;
constexpr Field kMagic{0, 4};
constexpr char kMagicText[] = "GSPD";
static_assert(sizeof kMagicText - 1 == kMagic.width);
constexpr Field kWidth{4, 2};
constexpr Field kHeight{6, 2};
constexpr Field kFontHeight{8, 2};
constexpr Field kControlCount{10, 2};
constexpr size_t kControlsAt = 12;
constexpr size_t kControlSize = 21;
constexpr size_t kMaxControls = 8;
static_assert(Tiles(kControlsAt, {kMagic, kWidth, kHeight, kFontHeight,
                                  kControlCount}));
static_assert(kControlsAt + kControlSize * kMaxControls == kSize);
}  // namespace panel_def

// A control of a PanelDefinition, 21 bytes: kind (0,1), x (1,2), y (3,2),
// width (5,2), height (7,2), data offset (9,2), data width (11,2), label
// (13,8). Kinds: 'T' centred read-only text, 'L' read-only text, 'M'
// read-only multi-line text, 'P' progress bar (three digits), 'B' default
// button, 'E' editable text.
namespace panel_control {
constexpr Field kKind{0, 1};
constexpr Field kX{1, 2};
constexpr Field kY{3, 2};
constexpr Field kWidth{5, 2};
constexpr Field kHeight{7, 2};
constexpr Field kDataOffset{9, 2};
constexpr Field kDataWidth{11, 2};
constexpr Field kLabel{13, 8};
static_assert(Tiles(panel_def::kControlSize, {kKind, kX, kY, kWidth, kHeight,
                                              kDataOffset, kDataWidth,
                                              kLabel}));
}  // namespace panel_control

// TRANSDLG's PanelData, 158 bytes: PercentDone (0,3), ProgressLine (3,80),
// StatusLine (83,75).
namespace transdlg {
constexpr char kName[] = "TRANSDLG";
constexpr size_t kDataSize = 158;
constexpr Field kPercentDone{0, 3};
constexpr Field kProgressLine{3, 80};
constexpr Field kStatusLine{83, 75};
static_assert(Tiles(kDataSize, {kPercentDone, kProgressLine, kStatusLine}));
}  // namespace transdlg

// FTPERROR's PanelData: ErrorMessage (0,2000).
namespace ftperror {
constexpr char kName[] = "FTPERROR";
constexpr size_t kDataSize = 2000;
constexpr Field kErrorMessage{0, kDataSize};
}  // namespace ftperror

// FTPTYPES's PanelData: the six file-type descriptions of the settings
// record, 30 characters each (0,180).
namespace ftptypes {
constexpr char kName[] = "FTPTYPES";
constexpr size_t kDataSize = settings::kFileTypeDescriptions.width;
constexpr size_t kDescriptionCount = settings::kDescriptionCount;
constexpr size_t kDescriptionWidth = settings::kDescriptionWidth;
static_assert(kDataSize == 180);
}  // namespace ftptypes

static_assert(sizeof transdlg::kName - 1 == panel_block::kName.width &&
              sizeof ftperror::kName - 1 == panel_block::kName.width &&
              sizeof ftptypes::kName - 1 == panel_block::kName.width);

}  // namespace vqrvfy

#endif  // VQRVFY_LAYOUT_PANELS_H_
