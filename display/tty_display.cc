// The "tty" display: the progress dialog drawn in place on a terminal, the
// error dialog as a framed box.
//
// Progress frames are four lines; after each frame the cursor rests at the
// start of the line below them, so whatever the host writes next lands
// under the block. GS may be called thousands of times a second: a refresh
// that comes within 50 ms of the last frame is kept and drawn by a drawer
// thread when the 50 ms are over, so the latest state is on screen shortly
// and the terminal never sees more than 20 frames a second.
//
// The display cannot see a run end. The module pauses after its last
// refresh (VQRVFY_PAUSE_MS), so a held-back frame is drawn only while that
// pause may still last; later the host may be writing to the terminal, and
// a frame drawn in place then would land on the host's text.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "common/terminal/bar.h"
#include "common/terminal/drawer_thread.h"
#include "common/terminal/framed_box.h"
#include "common/terminal/live_lines.h"
#include "common/terminal/screen_text.h"
#include "display/displays.h"
#include "platform/platform.h"

namespace vqrvfy {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrameInterval = std::chrono::milliseconds(50);
constexpr char kPrompt[] = "Press Enter to continue. ";

// How long after a refresh a held-back frame may still be drawn: well
// inside the module's pause after its last refresh.
Clock::duration LateFrameWindow() {
  return std::chrono::milliseconds(uint64_t(PauseFromEnvironment()) * 3 / 4);
}

bool LocaleIsUtf8() {
  return IsUtf8Locale(EnvironmentValue("LC_ALL"), EnvironmentValue("LC_CTYPE"),
                      EnvironmentValue("LANG"));
}

struct ProgressFrame {
  std::string title;     // the dialog's title
  std::string kind;      // ProgressLine: which file is verified
  std::string percent;   // PercentDone's three digits
  std::string record;    // StatusLine: the record being processed
};

ProgressFrame FrameOf(const PanelView& panel) {
  using namespace transdlg;
  ProgressFrame f;
  f.title = panel.title();
  if (panel.data_length() < kDataSize) return f;
  const char* d = reinterpret_cast<const char*>(panel.data);
  f.kind = std::string(TrimRight({d + kProgressLine.offset, kProgressLine.width}));
  f.percent = std::string(d + kPercentDone.offset, kPercentDone.width);
  f.record = std::string(
      TrimRight(TextOf(d + kStatusLine.offset, kStatusLine.width)));
  return f;
}

// "[#########-----------]  45%": the module's percentage as it gives it;
// the bar fills at 100 and stays full above.
std::string BarLine(std::string_view percent, size_t room) {
  uint64_t p = 0;
  bool digits = !percent.empty();
  for (char c : percent) {
    if (c < '0' || c > '9') digits = false;
    else p = p * 10 + uint64_t(c - '0');
  }
  std::string label = digits ? std::to_string(p) + "%" : std::string(percent);
  if (label.size() < 4) label.insert(0, 4 - label.size(), ' ');
  return BarWithText({p > 100 ? 100 : p, 100}, " " + label, room, false);
}

class TtyDisplay final : public Display {
 public:
  TtyDisplay(int out_fd, int in_fd)
      : in_(in_fd), utf8_(LocaleIsUtf8()), screen_(out_fd) {}
  ~TtyDisplay() override { Restore(); }

  void Show(const PanelView& panel) override {
    panel.set_event_code(0);
    std::string name(panel.name());
    if (name == transdlg::kName) {
      ShowProgress(FrameOf(panel));
    } else if (name == ftperror::kName) {
      ShowError(std::string(panel.title()), ErrorText(panel));
    }
  }

  // The fetch of the FEIN table blocks the call for up to its time limits:
  // the operator sees what is fetched from where, and for how long so far.
  int16_t Announce(const FetchNotice& notice) override {
    std::lock_guard<std::mutex> lock(mu_);
    std::string line(notice.title);
    if (!notice.server.empty()) line += " from " + std::string(notice.server);
    fetch_ = Fetch{std::move(line), Clock::now()};
    DrawFetchLocked(fetch_->since);
    StartDrawerLocked();
    return 0;
  }

  void EndRun() override { Restore(); }

  // The last count goes on screen before the module's closing pause.
  void Flush() override {
    std::lock_guard<std::mutex> lock(mu_);
    if (pending_) DrawLocked(Clock::now());
  }

  void Restore() override {
    StopDrawer();
    std::lock_guard<std::mutex> lock(mu_);
    pending_ = false;
    fetch_.reset();
    screen_.Erase();
  }

 private:
  struct Fetch {
    std::string line;  // what is fetched, from where
    Clock::time_point since;
  };

  void ShowProgress(ProgressFrame frame) {
    std::lock_guard<std::mutex> lock(mu_);
    fetch_.reset();
    frame_ = std::move(frame);
    Clock::time_point now = Clock::now();
    last_refresh_ = now;
    if (screen_.Count() == 0 || now - last_frame_ >= kFrameInterval) {
      DrawLocked(now);
      return;
    }
    pending_ = true;
    StartDrawerLocked();
  }

  void StartDrawerLocked() {
    if (!drawer_.joinable()) {
      stop_ = false;
      drawer_ = std::thread(&TtyDisplay::DrawerLoop, this);
    }
    wake_.notify_one();
  }

  // "Fetching the FEIN table from ftp://host:21/dir/ ... 12 s", in place.
  void DrawFetchLocked(Clock::time_point now) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - fetch_->since);
    std::string line = fetch_->line + " ... " + std::to_string(seconds.count()) + " s";
    screen_.Draw({ForTerminal(line, utf8_, screen_.Room())});
  }

  void ShowError(const std::string& title, const std::string& message) {
    std::unique_lock<std::mutex> lock(mu_);
    // The progress (or the fetch) stays on screen above the box, as it was
    // last updated.
    if (pending_) DrawLocked(Clock::now());
    fetch_.reset();
    screen_.Keep();
    bool wait = ::isatty(in_) == 1;
    std::string box = FramedBox(title, message, screen_.Room(), utf8_);
    // Keys pressed before the box appeared do not close it; one pressed as
    // soon as the prompt shows does.
    if (wait) ::tcflush(in_, TCIFLUSH);
    screen_.Write(wait ? box + kPrompt : box);
    lock.unlock();
    if (wait) WaitForEnter();
  }

  // One write per frame, so the frame never reaches the terminal in pieces.
  void DrawLocked(Clock::time_point now) {
    size_t room = screen_.Room();
    screen_.Draw({ForTerminal(frame_.title, utf8_, room),
                  ForTerminal(frame_.kind, utf8_, room), BarLine(frame_.percent, room),
                  ForTerminal(frame_.record, utf8_, room)});
    last_frame_ = now;
    pending_ = false;
  }

  void WaitForEnter() {
    char c;
    for (;;) {
      ssize_t n = ::read(in_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || c == '\n' || c == '\r') break;
    }
  }

  void DrawerLoop() {
    LeaveSignalsToOtherThreads();
    std::unique_lock<std::mutex> lock(mu_);
    while (!stop_) {
      if (fetch_) {
        TickFetchLocked(lock);
        continue;
      }
      if (!pending_) {
        wake_.wait(lock);
        continue;
      }
      Clock::time_point due = last_frame_ + kFrameInterval;
      Clock::time_point now = Clock::now();
      if (now < due) {
        wake_.wait_until(lock, due);
        continue;
      }
      if (now - last_refresh_ > LateFrameWindow()) {
        pending_ = false;  // the run may be over: leave the terminal alone
        continue;
      }
      DrawLocked(now);
    }
  }

  // Redraws the fetch's line as each whole second passes.
  void TickFetchLocked(std::unique_lock<std::mutex>& lock) {
    Clock::time_point now = Clock::now();
    auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - fetch_->since);
    Clock::time_point due = fetch_->since + elapsed + std::chrono::seconds(1);
    wake_.wait_until(lock, due);
    if (fetch_ && !stop_ && Clock::now() >= due) DrawFetchLocked(Clock::now());
  }

  void StopDrawer() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    wake_.notify_one();
    if (drawer_.joinable()) drawer_.join();
  }

  const int in_;
  const bool utf8_;
  LiveLines screen_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::thread drawer_;
  bool stop_ = false;
  bool pending_ = false;
  Clock::time_point last_frame_{};
  Clock::time_point last_refresh_{};
  ProgressFrame frame_;
  std::optional<Fetch> fetch_;
};

}  // namespace

std::unique_ptr<Display> MakeTtyDisplay(int out_fd, int in_fd) {
  return std::make_unique<TtyDisplay>(out_fd, in_fd);
}

bool RestoreTtyAfterInterrupt() { return EraseLiveLinesAfterInterrupt(); }

}  // namespace vqrvfy
