#include "display/panels.h"

#include <cstdlib>
#include <cstring>

namespace vqrvfy {
namespace {

void Put16(uint8_t* p, uint16_t v) { StoreU16(reinterpret_cast<char*>(p), v); }
uint16_t Get16(const uint8_t* p) {
  return LoadU16(reinterpret_cast<const char*>(p));
}

Panel MakePanel(const char* name, std::string_view title, uint8_t title_pad,
                size_t data_size, const panel_def::Layout& layout) {
  Panel p;
  std::memset(p.block.data(), ' ', panel_block::kName.width);
  std::memcpy(p.block.data(), name, std::strlen(name));
  char* t = reinterpret_cast<char*>(p.block.data() + panel_block::kTitle.offset);
  std::memset(t, title_pad, panel_block::kTitle.width);
  std::memcpy(t, title.data(), title.size());
  Put16(p.block.data() + panel_block::kDataLength.offset, uint16_t(data_size));
  panel_def::Pack(layout, p.definition.data());
  p.data.assign(data_size, ' ');
  return p;
}

}  // namespace

namespace panel_def {

void Pack(const Layout& layout, uint8_t* d) {
  std::memset(d, 0, kSize);
  std::memcpy(d, "GSPD", 4);
  Put16(d + 4, layout.width);
  Put16(d + 6, layout.height);
  Put16(d + 8, layout.font_height);
  size_t n = layout.controls.size() < kMaxControls ? layout.controls.size()
                                                    : kMaxControls;
  Put16(d + 10, uint16_t(n));
  for (size_t i = 0; i < n; ++i) {
    const Control& c = layout.controls[i];
    uint8_t* at = d + kControlsAt + i * kControlSize;
    at[0] = uint8_t(c.kind);
    Put16(at + 1, c.x);
    Put16(at + 3, c.y);
    Put16(at + 5, c.width);
    Put16(at + 7, c.height);
    Put16(at + 9, c.data_offset);
    Put16(at + 11, c.data_width);
    std::memcpy(at + 13, c.label.data(), c.label.size() < 8 ? c.label.size() : 8);
  }
}

Layout Unpack(const uint8_t* d) {
  Layout layout{Get16(d + 4), Get16(d + 6), Get16(d + 8), {}};
  if (std::memcmp(d, "GSPD", 4) != 0) return layout;
  size_t n = Get16(d + 10);
  if (n > kMaxControls) n = kMaxControls;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* at = d + kControlsAt + i * kControlSize;
    const char* label = reinterpret_cast<const char*>(at + 13);
    layout.controls.push_back({char(at[0]), Get16(at + 1), Get16(at + 3),
                               Get16(at + 5), Get16(at + 7), Get16(at + 9),
                               Get16(at + 11), TextOf(label, 8)});
  }
  return layout;
}

}  // namespace panel_def

void Panel::set_display_mode(int16_t mode) {
  Put16(block.data() + panel_block::kDisplayMode.offset, uint16_t(mode));
}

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

Panel MakeErrorDialog() {
  Panel p = MakePanel(ftperror::kName, "Error!", '\0', ftperror::kDataSize,
                      {235, 94, 13,
                       {{'M', 4, 4, 228, 67, 0, uint16_t(ftperror::kDataSize), ""},
                        {'B', 96, 76, 43, 13, 0, 0, "&Ok"}}});
  return p;
}

Panel MakeFileTypesDialog() {
  panel_def::Layout layout{200, 130, 13, {}};
  for (uint16_t i = 0; i < 6; ++i) {
    layout.controls.push_back({'E', 10, uint16_t(6 + 16 * i), 180, 12,
                               uint16_t(30 * i), 30, ""});
  }
  layout.controls.push_back({'B', 40, 104, 50, 14, 0, 0, "&Save"});
  layout.controls.push_back({'B', 110, 104, 50, 14, 0, 0, "&Cancel"});
  return MakePanel(ftptypes::kName, "Filetype Descriptions", '\0',
                   ftptypes::kDataSize, layout);
}

std::string PanelView::name() const {
  std::string_view n = TextOf(reinterpret_cast<const char*>(block), 8);
  return std::string(TrimRight(n));
}
int16_t PanelView::display_mode() const {
  return int16_t(Get16(block + panel_block::kDisplayMode.offset));
}
std::string PanelView::title() const {
  const char* t = reinterpret_cast<const char*>(block + panel_block::kTitle.offset);
  return std::string(TextOf(t, panel_block::kTitle.width));
}
uint16_t PanelView::data_length() const {
  return Get16(block + panel_block::kDataLength.offset);
}
void PanelView::set_event_code(int16_t code) const {
  Put16(block + panel_block::kEventCode.offset, uint16_t(code));
}
int16_t PanelView::event_code() const {
  return int16_t(Get16(block + panel_block::kEventCode.offset));
}

namespace {

[[noreturn]] void EndProcess(Display* display) {
  display->Restore();
  std::_Exit(kEndProcessExitStatus);
}

}  // namespace

void ShowPanel(Display* display, const PanelView& panel) {
  display->Show(panel);
  if (panel.event_code() == kEndProcessEvent) EndProcess(display);
}

void AnnounceFetch(Display* display, const FetchNotice& notice) {
  if (display->Announce(notice) == kEndProcessEvent) EndProcess(display);
}

void Gswapi(void*, void*, void*, void*, void*, void*, void*) {}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string ErrorText(const PanelView& panel) {
  const char* d = reinterpret_cast<const char*>(panel.data);
  size_t n = panel.data_length() < ftperror::kDataSize ? panel.data_length()
                                                       : ftperror::kDataSize;
  return std::string(TrimRight(TextOf(d, n)));
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  lines.push_back(line);
  return lines;
}

}  // namespace vqrvfy
