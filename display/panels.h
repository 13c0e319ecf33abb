// The dialog service: panels, the four areas that describe one, and the
// displays that stand in for the dialog library.
//
// A panel is four areas passed by address: PanelBlock (name, event code,
// display mode, title), PanelDefinition (layout, in our own packed form),
// PanelWork (4 zero bytes nobody reads) and PanelData (the data fields).
// GS shows a panel through the process's Display and ends the process when
// the display reports event code -8010.
#ifndef VQRVFY_DISPLAY_PANELS_H_
#define VQRVFY_DISPLAY_PANELS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layout/field.h"
#include "layout/panels.h"

namespace vqrvfy {

// The packed definition, unpacked: the window and its controls (kinds as
// layout/panels.h lists them).
namespace panel_def {
struct Control {
  char kind;
  uint16_t x, y, width, height;
  uint16_t data_offset, data_width;
  std::string_view label;
};
struct Layout {
  uint16_t width, height, font_height;
  std::vector<Control> controls;
};
// Packs a layout into the definition area, and reads one back.
void Pack(const Layout& layout, uint8_t* definition);
Layout Unpack(const uint8_t* definition);
}  // namespace panel_def

// The four areas of one panel, held for as long as the module lives.
struct Panel {
  std::array<uint8_t, panel_block::kSize> block{};
  std::array<uint8_t, panel_def::kSize> definition{};
  std::array<uint8_t, 4> work{};
  std::vector<uint8_t> data;

  char* data_chars() { return reinterpret_cast<char*>(data.data()); }
  void set_display_mode(int16_t mode);
};

// The three panels as they are when the module is loaded.
Panel MakeTransferDialog();
Panel MakeErrorDialog();
Panel MakeFileTypesDialog();

// A read-only view of a panel handed to GS, for the displays.
struct PanelView {
  uint8_t* block;
  const uint8_t* definition;
  uint8_t* work;
  const uint8_t* data;

  // Views into the block, valid while it lives.
  std::string_view name() const;  // trailing blanks removed
  int16_t display_mode() const;
  std::string_view title() const;  // up to its NUL
  uint16_t data_length() const;
  void set_event_code(int16_t code) const;
  int16_t event_code() const;
};

// A notice that is neither a panel nor a GS call: the FEIN table is about
// to be fetched from `server`, described without user or password.
struct FetchNotice {
  std::string_view title;
  std::string_view server;
};

// What stands in for the dialog library. Show() displays the panel and puts
// the operator's event code into the block (0 when there is none).
class Display {
 public:
  virtual ~Display() = default;
  virtual void Show(const PanelView& panel) = 0;
  // Tells of a fetch about to start; returns the event code, as Show()
  // leaves it in a block. Never recorded and never counted as a GS call: by
  // default nothing is shown.
  virtual int16_t Announce(const FetchNotice&) { return 0; }
  // Called before the process ends on event code -8010.
  virtual void Restore() {}
  // Called as each VQRVFY call starts (never through GS): nothing outside
  // the run changes how it is shown until EndRun().
  virtual void BeginRun() {}
  // Called as each VQRVFY call returns (never through GS): a display that
  // draws in place takes its progress off the screen.
  virtual void EndRun() {}
  // Puts on screen at once what the last Show() asked for, where a display
  // holds refreshes back to spare the screen. The module calls it before it
  // pauses; it is not a GS call and shows nothing new.
  virtual void Flush() {}
};

// The event code with which the dialog library ends the process.
constexpr int16_t kEndProcessEvent = -8010;
// The exit status of a process ended by that event.
constexpr int kEndProcessExitStatus = 3;

// GS: shows the panel and ends the process on event code -8010.
void ShowPanel(Display* display, const PanelView& panel);
inline void ShowPanel(Display* display, Panel& panel) {
  ShowPanel(display, PanelView{panel.block.data(), panel.definition.data(),
                               panel.work.data(), panel.data.data()});
}
// The FETCH notice, ending the process on event code -8010 as GS does.
void AnnounceFetch(Display* display, const FetchNotice& notice);

// GSWAPI: the dialog layer's own entry for outside callers. It takes seven
// addresses and has nothing to do with them in this layer.
void Gswapi(void* a1, void* a2, void* a3, void* a4, void* a5, void* a6,
            void* a7);

// The display that VQRVFY_DISPLAY picks ("tty", "log", "record:PATH",
// "gui"), looked up at every call so that a host may change it.
Display* EnvironmentDisplay();

// A panel's ErrorMessage up to its first NUL, trailing spaces removed.
std::string ErrorText(const PanelView& panel);
std::string_view ErrorTextView(const PanelView& panel);

}  // namespace vqrvfy

#endif  // VQRVFY_DISPLAY_PANELS_H_
