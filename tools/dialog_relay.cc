/*
 * Turns recorded dialog lines into panels on a display and keeps the text of the error panels. For
 * a terminal, a reader thread takes the lines from a named pipe as they arrive; for the log,
 * Finish reads a plain file in one go. Both ways lead to HandleLine, which fills one of two reused
 * panels and shows it. While the reader thread runs, it alone uses the panels and the display, so
 * Finish joins it before it restores the display.
 */
#include "tools/dialog_relay.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "display/displays.h"
#include "tools/json.h"

namespace vqrvfy::cli {
namespace {

constexpr char kEndMarker[] = "end";
// Matched against the start of the raw line, so a progress line is known before anything is
// parsed. It matches only when the panel is the first key and no blanks are written.
constexpr char kProgressPrefix[] = "{\"panel\":\"TRANSDLG\"";

// Text into a fixed field: cut to the field, the rest filled with `pad`.
void PutField(char* field, size_t width, const std::string& text, char pad) {
  // With width 5 and a blank pad, "abc" becomes "abc" and two blanks, while "abcdef" becomes
  // "abcde" with no terminator.
  size_t n = text.size() < width ? text.size() : width;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, pad, width - n);
}

void PutTitle(Panel* panel, const std::string& title) {
  char* t = reinterpret_cast<char*>(panel->block.data() +
                                    panel_block::kTitle.offset);
  PutField(t, panel_block::kTitle.width, title, '\0');
}

PanelView ViewOf(Panel* p) {
  return PanelView{p->block.data(), p->definition.data(), p->work.data(),
                   p->data.data()};
}

}  // namespace

std::unique_ptr<DialogRelay> DialogRelay::Start(const std::string& scratch_dir,
                                                Presenter presenter,
                                                std::string* error) {
  if (presenter == Presenter::kLog) {
    std::string path = scratch_dir + "/dialogs.jsonl";
    ::setenv("VQRVFY_DISPLAY", ("record:" + path).c_str(), 1);
    // The -1 marks the log way: no reader thread is started, and Finish reads the file instead.
    return std::unique_ptr<DialogRelay>(
        new DialogRelay(path, -1, MakeLogDisplay(2), false));
  }
  std::string path = scratch_dir + "/dialogs";
  if (::mkfifo(path.c_str(), 0600) != 0) {
    *error = "cannot make " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  // Open for reading and writing: the open does not wait for the module,
  // and the end marker goes in behind the module's last line.
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    ::unlink(path.c_str());
    return nullptr;
  }
  ::setenv("VQRVFY_DISPLAY", ("record:" + path).c_str(), 1);
  bool tty = presenter == Presenter::kTty;
  std::unique_ptr<Display> display = tty ? MakeTtyDisplay(2, 0) : MakeLogDisplay(2);
  std::unique_ptr<DialogRelay> relay(
      new DialogRelay(path, fd, std::move(display), tty));
  // Signals stay with the main thread, whose handler restores the terminal.
  sigset_t all, old;
  // A new thread inherits its creator's signal mask, so everything is blocked before the start and
  // the old mask comes back right after it.
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  relay->reader_ = std::thread(&DialogRelay::ReadLoop, relay.get());
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return relay;
}

DialogRelay::DialogRelay(std::string path, int fd,
                         std::unique_ptr<Display> display, bool shows_progress)
    : path_(std::move(path)),
      fd_(fd),
      display_(std::move(display)),
      shows_progress_(shows_progress),
      transfer_dialog_(MakeTransferDialog()),
      error_dialog_(MakeErrorDialog()) {}

DialogRelay::~DialogRelay() {
  // The reader must be joined before its descriptor is closed and before reader_ is destroyed:
  // destroying a joinable std::thread ends the process.
  Finish();
  if (fd_ >= 0) ::close(fd_);
}

void DialogRelay::Finish() {
  if (finished_) return;
  finished_ = true;
  if (fd_ < 0) {
    ReadRecordFile();
    return;
  }
  // This process holds the pipe open for writing too, so read does not report end of file when the
  // module closes its end. The marker line is what ends ReadLoop and lets the join return.
  std::string end = std::string(kEndMarker) + "\n";
  ssize_t ignored = ::write(fd_, end.data(), end.size());
  (void)ignored;
  if (reader_.joinable()) reader_.join();
  display_->Restore();
}

void DialogRelay::ReadRecordFile() {
  std::ifstream in(path_, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) HandleLine(line);
}

void DialogRelay::ReadLoop() {
  // Holds a line whose end has not arrived yet. If a read gives "ab\ncd", "ab" is handled and "cd"
  // waits for the next read.
  std::string pending;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    pending.append(buf, size_t(n));
    size_t at = 0;
    for (size_t nl; (nl = pending.find('\n', at)) != std::string::npos; at = nl + 1) {
      if (!HandleLine(pending.substr(at, nl - at))) return;
    }
    pending.erase(0, at);
  }
}

bool DialogRelay::HandleLine(const std::string& line) {
  if (line == kEndMarker) return false;
  bool progress = line.compare(0, sizeof kProgressPrefix - 1, kProgressPrefix) == 0;
  if (progress && !shows_progress_) return true;
  std::map<std::string, std::string> f;
  // A line that does not parse is skipped and reading goes on; only the end marker returns false.
  if (!ReadFlatObject(line, &f)) return true;
  if (progress) {
    using namespace transdlg;
    Panel& p = transfer_dialog_;
    PutTitle(&p, f["title"]);
    PutField(p.data_chars() + kPercentDone.offset, kPercentDone.width,
             f["percent"], ' ');
    PutField(p.data_chars() + kProgressLine.offset, kProgressLine.width,
             f["progress"], ' ');
    // The NUL ends the text inside a blank-padded field: "OK" becomes O, K, NUL, then blanks. Text
    // as wide as the field pushes the NUL out.
    PutField(p.data_chars() + kStatusLine.offset, kStatusLine.width,
             f["status"] + std::string(1, '\0'), ' ');
    display_->Show(ViewOf(&p));
  } else if (f["panel"] == ftperror::kName) {
    Panel& p = error_dialog_;
    messages_.push_back(f["message"]);
    PutTitle(&p, f["title"]);
    PutField(p.data_chars(), ftperror::kDataSize, f["message"], ' ');
    display_->Show(ViewOf(&p));
  }
  return true;
}

std::vector<std::string> RecordedMessages(const std::string& path,
                                          uint64_t offset) {
  std::vector<std::string> messages;
  std::ifstream in(path, std::ios::binary);
  if (!in) return messages;
  // Lines before the offset are left out; an offset at or past the end gives an empty list, as
  // does a file that cannot be opened.
  in.seekg(std::streamoff(offset));
  std::string line;
  std::map<std::string, std::string> f;
  while (std::getline(in, line)) {
    if (ReadFlatObject(line, &f) && f["panel"] == ftperror::kName) {
      messages.push_back(f["message"]);
    }
  }
  return messages;
}

}  // namespace vqrvfy::cli
