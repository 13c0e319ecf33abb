// The "gui" display: panels as Win32 dialogs, built from their definitions as
// in-memory dialog templates. Positions and sizes stay in dialog units and
// Windows turns them into pixels for the panel's font, bold Arial of the
// definition's height, so the layout keeps its proportions on any screen.
//
// A panel shown with DisplayMode 1 (the progress dialog) is modeless: it is
// created at its first refresh and brought up to date at later ones, and the
// messages waiting for it are handled before GS returns, so it repaints
// while the module works. Only its own messages are handled there: the
// host's windows get no input in the middle of a run, so the host cannot be
// re-entered. GS may come thousands of times a second and every window
// operation is a round trip to the window system, so a refresh within 50 ms
// of the last one drawn is kept and drawn with the next one, by Flush()
// (before the module's pause) or by the dialog's timer, whichever comes
// first. The dialog goes away when a modal panel opens, when the display is
// replaced, or once the host's own message loop finds it left without a
// refresh for a second.
//
// Any other panel (the error dialog) is modal and returns when the operator
// has closed it with a button or Esc.
//
// Once a window has been made, the DLL pins itself in the process: a host
// that unloads the module must not leave a window whose procedure is gone.
#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>
#include <vector>

#include "display/displays.h"
#include "layout/digits.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace vqrvfy {
namespace {

constexpr WORD kFirstControlId = 100;
constexpr UINT_PTR kTimer = 1;
constexpr UINT kTimerMs = 100;
constexpr DWORD kDrawIntervalMs = 50;
constexpr DWORD kIdleCloseMs = 1000;
// Asks a dialog made on another thread to close itself there.
constexpr UINT kCloseMessage = WM_APP + 1;
constexpr wchar_t kFontFace[] = L"Arial";

HINSTANCE ThisModule() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// An in-memory DLGTEMPLATEEX with its items.
class DialogTemplate {
 public:
  DialogTemplate(const panel_def::Layout& layout, DWORD style, WORD points) {
    Word(1);       // dlgVer
    Word(0xFFFF);  // signature: the extended form
    Dword(0);      // helpID
    Dword(0);      // exStyle
    Dword(style);
    Word(WORD(layout.controls.size()));
    Word(0);  // x, y: DS_CENTER places the window
    Word(0);
    Word(layout.width);
    Word(layout.height);
    Word(0);  // no menu
    Word(0);  // the standard dialog class
    Word(0);  // no title here; set afterwards with the panel's own text
    Word(points);
    Word(FW_BOLD);
    Byte2(0, DEFAULT_CHARSET);  // not italic
    Text(kFontFace);
    for (size_t i = 0; i < layout.controls.size(); ++i) {
      Item(layout.controls[i], ControlId(layout, i));
    }
  }

  const DLGTEMPLATE* get() const {
    return reinterpret_cast<const DLGTEMPLATE*>(words_.data());
  }

  // The first button is the default one (IDOK); the others count from
  // kFirstControlId like every other control.
  static WORD ControlId(const panel_def::Layout& layout, size_t index) {
    for (size_t i = 0; i < index; ++i) {
      if (layout.controls[i].kind == 'B') return WORD(kFirstControlId + index);
    }
    return layout.controls[index].kind == 'B' ? WORD(IDOK)
                                              : WORD(kFirstControlId + index);
  }

 private:
  void Word(WORD w) { words_.push_back(w); }
  void Dword(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  void Byte2(BYTE low, BYTE high) { Word(WORD(low | (high << 8))); }
  void Text(const wchar_t* s) {
    for (; *s; ++s) Word(WORD(*s));
    Word(0);
  }
  void AlignDword() {
    if (words_.size() % 2) Word(0);
  }

  void Item(const panel_def::Control& c, WORD id) {
    AlignDword();
    DWORD style = WS_CHILD | WS_VISIBLE;
    WORD atom = 0;  // a predefined class by ordinal, or 0 for a named one
    switch (c.kind) {
      case 'T': atom = 0x0082; style |= SS_CENTER | SS_NOPREFIX; break;
      case 'L': atom = 0x0082; style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX; break;
      case 'M':
        atom = 0x0081;
        style |= ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL |
                 WS_BORDER;
        break;
      case 'P': style |= WS_BORDER; break;
      case 'B':
        atom = 0x0080;
        style |= WS_TABSTOP | (id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        break;
      case 'E':
        atom = 0x0081;
        style |= WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
        break;
      default: atom = 0x0082; style |= SS_LEFT | SS_NOPREFIX;
    }
    Dword(0);  // helpID
    Dword(0);  // exStyle
    Dword(style);
    Word(c.x);
    Word(c.y);
    Word(c.width);
    Word(c.height);
    Dword(id);
    if (atom != 0) {
      Word(0xFFFF);
      Word(atom);
    } else {
      Text(PROGRESS_CLASSW);
    }
    Word(0);  // no text here; set afterwards
    Word(0);  // no creation data
  }

  std::vector<WORD> words_;
};

// The texts a panel's controls show, read from its data area.
struct PanelTexts {
  std::string title;
  std::vector<std::string> texts;  // per control; the bar's is its percent
  std::vector<int> percents;       // per control; -1 for all but bars
};

int PercentOf(std::string_view digits) {
  uint64_t value = 0;
  if (!ParseDigits(digits, &value)) return 0;
  // The field keeps three digits; a bar cannot show more than full.
  return value > 100 ? 100 : int(value);
}

PanelTexts ReadTexts(const PanelView& panel, const panel_def::Layout& layout) {
  PanelTexts out;
  out.title = panel.title();
  const char* data = reinterpret_cast<const char*>(panel.data);
  size_t length = panel.data_length();
  for (const panel_def::Control& c : layout.controls) {
    std::string text;
    int percent = -1;
    if (c.data_width > 0 && c.data_offset < length) {
      size_t width = c.data_width;
      if (c.data_offset + width > length) width = length - c.data_offset;
      std::string_view field = TrimRight(TextOf(data + c.data_offset, width));
      if (c.kind == 'P') {
        percent = PercentOf(field);
      } else if (c.kind == 'M') {
        // An edit control breaks lines at CR LF only.
        std::vector<std::string> lines = SplitLines(field);
        for (size_t i = 0; i < lines.size(); ++i) {
          if (i) text += "\r\n";
          text += lines[i];
        }
      } else {
        text = std::string(field);
      }
    } else {
      text = std::string(c.label);
    }
    out.texts.push_back(text);
    out.percents.push_back(percent);
  }
  return out;
}

class DialogDisplay;

// What a dialog's procedure needs: the display, and for a modal dialog the
// texts to fill in at WM_INITDIALOG.
struct DialogContext {
  DialogDisplay* display;
  const panel_def::Layout* layout;
  const PanelTexts* texts;
};

class DialogDisplay final : public Display {
 public:
  ~DialogDisplay() override { CloseModeless(); }

  void Show(const PanelView& panel) override {
    panel.set_event_code(0);
    panel_def::Layout layout = panel_def::Unpack(panel.definition);
    // A definition in another form has no controls: nothing to draw.
    if (layout.controls.empty() || layout.width == 0 || layout.height == 0) {
      return;
    }
    PrepareOnce();
    PanelTexts texts = ReadTexts(panel, layout);
    if (panel.display_mode() == 1) {
      ShowModeless(std::string(panel.name()), layout, texts);
    } else {
      CloseModeless();
      ShowModal(layout, texts);
    }
  }

  void Restore() override { CloseModeless(); }
  void Flush() override {
    if (modeless_ != nullptr && pending_) Draw(true);
  }

  // A modeless window has gone: its timer or the host destroyed it.
  void Forget(HWND window) {
    if (window == modeless_) {
      modeless_ = nullptr;
      shown_ = PanelTexts{};
      pending_ = false;
    }
  }
  bool IsModeless(HWND window) const { return window == modeless_; }

  // The dialog's timer: draws a refresh held back, and closes the dialog
  // once no refresh has come for a while.
  void OnTimer(HWND window) {
    if (window != modeless_) return;
    if (pending_ && ::GetTickCount() - last_drawn_ >= kDrawIntervalMs) {
      Draw(false);  // the host's loop handles the messages
    } else if (!pending_ && ::GetTickCount() - last_refresh_ >= kIdleCloseMs) {
      CloseModeless();
    }
  }

  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wparam,
                                    LPARAM lparam);

 private:
  void PrepareOnce() {
    if (prepared_) return;
    prepared_ = true;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    HMODULE pinned = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_PIN,
                         reinterpret_cast<LPCSTR>(&Procedure), &pinned);
  }

  // The template's font size in points for a height in pixels.
  static WORD Points(uint16_t pixels) {
    HDC screen = ::GetDC(nullptr);
    int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ::ReleaseDC(nullptr, screen);
    int points = ::MulDiv(pixels ? pixels : 13, 72, dpi > 0 ? dpi : 96);
    return WORD(points > 0 ? points : 1);
  }

  static DWORD Style() {
    // A title bar without system menu, centred on the screen.
    return WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
  }

  // The host's window a modal dialog belongs to (and disables while it is
  // open), when the calling thread has one active.
  static HWND Owner() { return ::GetActiveWindow(); }

  static void SetTexts(HWND window, const panel_def::Layout& layout,
                       const PanelTexts& now, const PanelTexts* before) {
    if (!before || before->title != now.title) {
      ::SetWindowTextA(window, now.title.c_str());
    }
    for (size_t i = 0; i < layout.controls.size(); ++i) {
      HWND control =
          ::GetDlgItem(window, DialogTemplate::ControlId(layout, i));
      if (control == nullptr) continue;
      bool changed = !before || i >= before->texts.size();
      if (now.percents[i] >= 0) {
        if (changed || before->percents[i] != now.percents[i]) {
          ::SendMessageA(control, PBM_SETPOS, WPARAM(now.percents[i]), 0);
        }
      } else if (changed || before->texts[i] != now.texts[i]) {
        ::SetWindowTextA(control, now.texts[i].c_str());
        if (layout.controls[i].kind == 'M') FitScrollBar(control);
      }
    }
  }

  // A scroll bar only when the message has more lines than the box shows.
  static void FitScrollBar(HWND edit) {
    ::ShowScrollBar(edit, SB_VERT, FALSE);
    RECT box;
    ::GetClientRect(edit, &box);
    HDC dc = ::GetDC(edit);
    HGDIOBJ old = ::SelectObject(
        dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(edit, WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics;
    ::GetTextMetricsA(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(edit, dc);
    LRESULT lines = ::SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
    if (metrics.tmHeight > 0 && lines * metrics.tmHeight > box.bottom) {
      ::ShowScrollBar(edit, SB_VERT, TRUE);
    }
  }

  void ShowModeless(const std::string& name, const panel_def::Layout& layout,
                    const PanelTexts& texts) {
    // A window belongs to the thread that made it: a host that runs the
    // module on another thread gets a dialog of that thread.
    if (modeless_ != nullptr &&
        (name != modeless_name_ || !OnThisThread(modeless_))) {
      CloseModeless();
    }
    last_refresh_ = ::GetTickCount();
    layout_ = layout;
    wanted_ = texts;
    pending_ = true;
    if (modeless_ == nullptr) {
      DialogTemplate form(layout, Style(), Points(layout.font_height));
      DialogContext context{this, nullptr, nullptr};
      // No owner: a window owned by the host's would tie it to the host's
      // window, which handles no messages until the run is over.
      modeless_ = ::CreateDialogIndirectParamA(ThisModule(), form.get(),
                                               nullptr, Procedure,
                                               reinterpret_cast<LPARAM>(&context));
      if (modeless_ == nullptr) return;
      modeless_name_ = name;
      ::SetTimer(modeless_, kTimer, kTimerMs, nullptr);
      // On top, but the host's window stays the active one.
      ::ShowWindow(modeless_, SW_SHOWNOACTIVATE);
      Draw(true);
      return;
    }
    if (last_refresh_ - last_drawn_ >= kDrawIntervalMs) Draw(true);
  }

  // Puts the latest refresh on screen, and handles the messages waiting for
  // the dialog when asked to.
  void Draw(bool handle_messages) {
    pending_ = false;
    last_drawn_ = ::GetTickCount();
    SetTexts(modeless_, layout_, wanted_,
             shown_.texts.empty() ? nullptr : &shown_);
    shown_ = wanted_;
    ::UpdateWindow(modeless_);
    MSG msg;
    while (handle_messages && modeless_ != nullptr &&
           ::PeekMessageA(&msg, modeless_, 0, 0, PM_REMOVE)) {
      if (!::IsDialogMessageA(modeless_, &msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
      }
    }
  }

  static bool OnThisThread(HWND window) {
    return ::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId();
  }

  void CloseModeless() {
    if (modeless_ == nullptr) return;
    HWND window = modeless_;
    modeless_ = nullptr;
    shown_ = PanelTexts{};
    pending_ = false;
    if (OnThisThread(window)) {
      ::DestroyWindow(window);
    } else if (::IsWindow(window)) {
      ::PostMessageA(window, kCloseMessage, 0, 0);
    }
  }

  void ShowModal(const panel_def::Layout& layout, const PanelTexts& texts) {
    DialogTemplate form(layout, Style(), Points(layout.font_height));
    DialogContext context{this, &layout, &texts};
    ::DialogBoxIndirectParamA(ThisModule(), form.get(), Owner(), Procedure,
                              reinterpret_cast<LPARAM>(&context));
  }

  bool prepared_ = false;
  HWND modeless_ = nullptr;
  std::string modeless_name_;
  panel_def::Layout layout_;
  PanelTexts wanted_;  // the latest refresh
  PanelTexts shown_;   // what the controls show
  bool pending_ = false;
  DWORD last_refresh_ = 0;
  DWORD last_drawn_ = 0;
};

INT_PTR CALLBACK DialogDisplay::Procedure(HWND window, UINT message,
                                          WPARAM wparam, LPARAM lparam) {
  auto* display =
      reinterpret_cast<DialogDisplay*>(::GetWindowLongPtrA(window, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      auto* context = reinterpret_cast<DialogContext*>(lparam);
      ::SetWindowLongPtrA(window, DWLP_USER,
                          reinterpret_cast<LONG_PTR>(context->display));
      if (context->texts == nullptr) return TRUE;  // modeless: filled later
      SetTexts(window, *context->layout, *context->texts, nullptr);
      // The focus on the default button, not in the message: Enter closes
      // and no text starts out selected.
      HWND ok = ::GetDlgItem(window, IDOK);
      if (ok == nullptr) return TRUE;
      ::SetFocus(ok);
      return FALSE;
    }
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED || LOWORD(wparam) == IDCANCEL) {
        // Modal panels close with any button or Esc; the progress dialog
        // has no buttons and stays.
        if (display == nullptr || !display->IsModeless(window)) {
          ::EndDialog(window, LOWORD(wparam));
        }
        return TRUE;
      }
      return FALSE;
    case WM_TIMER:
      if (wparam == kTimer && display != nullptr) display->OnTimer(window);
      return TRUE;
    case kCloseMessage:
      ::DestroyWindow(window);
      return TRUE;
    case WM_DESTROY:
      ::KillTimer(window, kTimer);
      if (display != nullptr) display->Forget(window);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

std::unique_ptr<Display> MakeDialogDisplay() {
  return std::make_unique<DialogDisplay>();
}

}  // namespace vqrvfy
