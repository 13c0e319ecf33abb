/*
 * Builds the module's dialog panels as blocks of bytes and gives typed access to the fields in
 * them. Each Make function fills a panel's block, packs its controls into the definition and
 * blanks its data; Unpack() turns a definition back into a layout. A PanelView only points at such
 * blocks, so they must outlive it and the texts it returns. ShowPanel() and AnnounceFetch() hand a
 * panel or notice to a display, then look at the event code that comes back, which may end the
 * process.
 */
#include "display/panels.h"

#include <cstdlib>
#include <cstring>

namespace vqrvfy {
namespace {

// The field's offset counts from `p`, which is the start of a block or definition, or of a single
// control inside one.
void Put16(uint8_t* p, Field f, uint16_t v) {
  StoreU16(reinterpret_cast<char*>(p + f.offset), v);
}
uint16_t Get16(const uint8_t* p, Field f) {
  return LoadU16(reinterpret_cast<const char*>(p + f.offset));
}

// The name and title are copied at their full length, so both must fit their fields, and
// `data_size` must fit in 16 bits. The name is padded with blanks and gets no NUL;
// PanelView::name() trims the blanks off again.
Panel MakePanel(const char* name, std::string_view title, uint8_t title_pad,
                size_t data_size, const panel_def::Layout& layout) {
  Panel p;
  std::memset(At(p.block.data(), panel_block::kName), ' ',
              panel_block::kName.width);
  std::memcpy(At(p.block.data(), panel_block::kName), name, std::strlen(name));
  char* t = At(p.block.data(), panel_block::kTitle);
  std::memset(t, title_pad, panel_block::kTitle.width);
  std::memcpy(t, title.data(), title.size());
  Put16(p.block.data(), panel_block::kDataLength, uint16_t(data_size));
  panel_def::Pack(layout, p.definition.data());
  p.data.assign(data_size, ' ');
  return p;
}

}  // namespace

namespace panel_def {

// Clearing everything first leaves short labels ending in NULs and unused control slots at zero.
void Pack(const Layout& layout, uint8_t* d) {
  namespace pc = panel_control;
  std::memset(d, 0, kSize);
  std::memcpy(At(d, kMagic), kMagicText, kMagic.width);
  Put16(d, kWidth, layout.width);
  Put16(d, kHeight, layout.height);
  Put16(d, kFontHeight, layout.font_height);
  // Controls beyond kMaxControls are dropped from the end, and the stored count is the reduced
  // one.
  size_t n = layout.controls.size() < kMaxControls ? layout.controls.size()
                                                    : kMaxControls;
  Put16(d, kControlCount, uint16_t(n));
  for (size_t i = 0; i < n; ++i) {
    const Control& c = layout.controls[i];
    uint8_t* at = d + kControlsAt + i * kControlSize;
    at[pc::kKind.offset] = uint8_t(c.kind);
    Put16(at, pc::kX, c.x);
    Put16(at, pc::kY, c.y);
    Put16(at, pc::kWidth, c.width);
    Put16(at, pc::kHeight, c.height);
    Put16(at, pc::kDataOffset, c.data_offset);
    Put16(at, pc::kDataWidth, c.data_width);
    // A label as wide as its field is stored without a NUL, so Unpack() reads it by the field's
    // width.
    std::memcpy(At(at, pc::kLabel), c.label.data(),
                c.label.size() < pc::kLabel.width ? c.label.size()
                                                  : pc::kLabel.width);
  }
}

// Without the magic text the result still has the three sizes read from the bytes, but no
// controls.
Layout Unpack(const uint8_t* d) {
  namespace pc = panel_control;
  Layout layout{Get16(d, kWidth), Get16(d, kHeight), Get16(d, kFontHeight), {}};
  if (std::memcmp(At(d, kMagic), kMagicText, kMagic.width) != 0) return layout;
  size_t n = Get16(d, kControlCount);
  // The count comes from the bytes, so it is limited again; a larger one would walk past the last
  // control slot.
  if (n > kMaxControls) n = kMaxControls;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* at = d + kControlsAt + i * kControlSize;
    layout.controls.push_back(
        {char(at[pc::kKind.offset]), Get16(at, pc::kX), Get16(at, pc::kY),
         Get16(at, pc::kWidth), Get16(at, pc::kHeight),
         Get16(at, pc::kDataOffset), Get16(at, pc::kDataWidth),
         TextOf(At(at, pc::kLabel), pc::kLabel.width)});
  }
  return layout;
}

}  // namespace panel_def

void Panel::set_display_mode(int16_t mode) {
  Put16(block.data(), panel_block::kDisplayMode, uint16_t(mode));
}

// The offsets and widths come from transdlg, so a control follows its field if the data layout
// changes.
Panel MakeTransferDialog() {
  using namespace transdlg;
  // The title reads "Transfer Status" until start-up names the dialog.
  return MakePanel(kName, "Transfer Status", 0xA0, kDataSize,
                   {315, 54, 13,
                    {{'T', 5, 3, 304, 12, uint16_t(kProgressLine.offset),
                      uint16_t(kProgressLine.width), ""},
                     {'P', 14, 20, 288, 13, uint16_t(kPercentDone.offset),
                      uint16_t(kPercentDone.width), ""},
                     {'L', 41, 36, 236, 12, uint16_t(kStatusLine.offset),
                      uint16_t(kStatusLine.width), ""}}});
}

// The message ends at 4 + 67 = 71, above the button at 76. The button has no data behind it, hence
// its zero offset and width.
Panel MakeErrorDialog() {
  Panel p = MakePanel(ftperror::kName, "Error!", '\0', ftperror::kDataSize,
                      {235, 94, 13,
                       {{'M', 4, 4, 228, 67,
                         uint16_t(ftperror::kErrorMessage.offset),
                         uint16_t(ftperror::kErrorMessage.width), ""},
                        {'B', 96, 76, 43, 13, 0, 0, "&Ok"}}});
  return p;
}

// Row i starts at 6 + 16 * i and is 12 high, so the sixth ends at 98 and a seventh would run into
// the buttons at 104. The buttons come last and would be the first that Pack() drops, so the rows
// plus two must stay within kMaxControls.
Panel MakeFileTypesDialog() {
  panel_def::Layout layout{200, 130, 13, {}};
  for (uint16_t i = 0; i < ftptypes::kDescriptionCount; ++i) {
    layout.controls.push_back({'E', 10, uint16_t(6 + 16 * i), 180, 12,
                               uint16_t(ftptypes::kDescriptionWidth * i),
                               uint16_t(ftptypes::kDescriptionWidth), ""});
  }
  layout.controls.push_back({'B', 40, 104, 50, 14, 0, 0, "&Save"});
  layout.controls.push_back({'B', 110, 104, 50, 14, 0, 0, "&Cancel"});
  return MakePanel(ftptypes::kName, "Filetype Descriptions", '\0',
                   ftptypes::kDataSize, layout);
}

std::string_view PanelView::name() const {
  return TrimRight(TextOf(At(block, panel_block::kName), panel_block::kName.width));
}
int16_t PanelView::display_mode() const {
  return int16_t(Get16(block, panel_block::kDisplayMode));
}
std::string_view PanelView::title() const {
  return TextOf(At(block, panel_block::kTitle), panel_block::kTitle.width);
}
uint16_t PanelView::data_length() const {
  return Get16(block, panel_block::kDataLength);
}
// Const because only the block pointed at changes. A negative code keeps its bits: -8010 is stored
// as 57526 and event_code() casts it back.
void PanelView::set_event_code(int16_t code) const {
  Put16(block, panel_block::kEventCode, uint16_t(code));
}
int16_t PanelView::event_code() const {
  return int16_t(Get16(block, panel_block::kEventCode));
}

namespace {

// Restore() has to come first: _Exit runs no destructors or atexit functions that could put the
// screen back later.
[[noreturn]] void EndProcess(Display* display) {
  display->Restore();
  std::_Exit(kEndProcessExitStatus);
}

}  // namespace

// The code is not cleared beforehand, so each display's Show() must set it, or a value left in the
// block would be acted on.
void ShowPanel(Display* display, const PanelView& panel) {
  display->Show(panel);
  if (panel.event_code() == kEndProcessEvent) EndProcess(display);
}

// A notice has no block to hold an event code, so the display returns it.
void AnnounceFetch(Display* display, const FetchNotice& notice) {
  if (display->Announce(notice) == kEndProcessEvent) EndProcess(display);
}

void Gswapi(void*, void*, void*, void*, void*, void*, void*) {}

// Reads no further than the panel's own declared length, which may be shorter than the full field.
// The view points into the panel's data; ErrorText() makes a copy that can be kept.
std::string_view ErrorTextView(const PanelView& panel) {
  const char* d = reinterpret_cast<const char*>(panel.data);
  size_t n = panel.data_length() < ftperror::kDataSize ? panel.data_length()
                                                       : ftperror::kDataSize;
  return TrimRight(TextOf(d, n));
}

std::string ErrorText(const PanelView& panel) { return std::string(ErrorTextView(panel)); }


}  // namespace vqrvfy
