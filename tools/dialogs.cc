#include "tools/dialogs.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "display/displays.h"
#include "display/quiet_write.h"

namespace vqrvfy::cli {
namespace {

// Text into a fixed field: cut to the field, the rest filled with `pad`.
void PutField(char* field, size_t width, const char* text, char pad) {
  size_t n = text ? std::strlen(text) : 0;
  if (n > width) n = width;
  if (n > 0) std::memcpy(field, text, n);
  std::memset(field + n, pad, width - n);
}

void PutTitle(Panel* panel, const char* title) {
  char* t = reinterpret_cast<char*>(panel->block.data() + panel_block::kTitle.offset);
  PutField(t, panel_block::kTitle.width, title, '\0');
}

PanelView ViewOf(Panel* p) {
  return PanelView{p->block.data(), p->definition.data(), p->work.data(), p->data.data()};
}

std::optional<std::string> Optional(const char* s) {
  return s ? std::optional<std::string>(s) : std::nullopt;
}

}  // namespace

CommandDialogs CommandDialogs::FromEnvironment(bool json) {
  const char* env = std::getenv("VQRVFY_DISPLAY");
  std::string v = env ? env : "";
  if (v.rfind("record:", 0) == 0) return CommandDialogs(Presenter::kLog, v.substr(7));
  bool tty = !json && (v == "tty" || (v.empty() && ::isatty(2) == 1));
  return CommandDialogs(tty ? Presenter::kTty : Presenter::kLog, "");
}

CommandDialogs::CommandDialogs(Presenter presenter, std::string record_path)
    : presenter_(presenter),
      record_path_(std::move(record_path)),
      transfer_dialog_(std::make_unique<Panel>(MakeTransferDialog())),
      error_dialog_(std::make_unique<Panel>(MakeErrorDialog())) {}

CommandDialogs::~CommandDialogs() { Finish(); }

void CommandDialogs::Install() {
  if (!record_path_.empty()) {
    // The operator's record: the module's own display shows nothing more.
    record_fd_ = OpenForAppend(record_path_);
    if (record_fd_ < 0) {
      record_problem_ = "the dialog record " + record_path_ +
                        " cannot be written: " + std::strerror(errno);
    }
  }
  if (record_path_.empty() || record_fd_ < 0) {
    bool tty = presenter_ == Presenter::kTty;
    display_ = tty ? MakeTtyDisplay(2, 0) : MakeLogDisplay(2);
    shows_progress_ = tty;
  }
  VqrvfySetDialogHandler(&CommandDialogs::OnDialog, this);
  installed_ = true;
}

void CommandDialogs::Finish() {
  if (!installed_) return;
  installed_ = false;
  VqrvfySetDialogHandler(nullptr, nullptr);
  if (display_) display_->Restore();
  if (record_fd_ >= 0) CloseQuietly(record_fd_);
  record_fd_ = -1;
}

int32_t VQRVFY_CALL CommandDialogs::OnDialog(const VqrvfyDialog* dialog, void* self) {
  // Nothing may escape into the module's call.
  try {
    static_cast<CommandDialogs*>(self)->Show(*dialog);
  } catch (...) {
  }
  return 0;
}

void CommandDialogs::Show(const VqrvfyDialog& d) {
  std::string_view panel = d.panel ? d.panel : "";
  if (panel == "FETCH") return;  // a notice, never a GS call
  if (record_fd_ >= 0) Record(d);
  if (panel == ftperror::kName) messages_.push_back(d.message ? d.message : "");
  if (!display_) return;
  if (panel == transdlg::kName && shows_progress_) {
    using namespace transdlg;
    Panel& p = *transfer_dialog_;
    PutTitle(&p, d.title);
    PutField(p.data_chars() + kPercentDone.offset, kPercentDone.width, d.percent, ' ');
    PutField(p.data_chars() + kProgressLine.offset, kProgressLine.width, d.progress, ' ');
    // StatusLine is a text: it ends at its NUL.
    std::string status = d.status ? d.status : "";
    char* field = p.data_chars() + kStatusLine.offset;
    PutField(field, kStatusLine.width, status.c_str(), ' ');
    if (status.size() < kStatusLine.width) field[status.size()] = '\0';
    display_->Show(ViewOf(&p));
  } else if (panel == ftperror::kName) {
    Panel& p = *error_dialog_;
    PutTitle(&p, d.title);
    PutField(p.data_chars(), ftperror::kDataSize, d.message, ' ');
    display_->Show(ViewOf(&p));
  }
}

// The line the module's record display would have written for this call.
void CommandDialogs::Record(const VqrvfyDialog& d) {
  PanelFields f;
  f.panel = d.panel ? d.panel : "";
  f.mode = int16_t(d.mode);
  f.title = d.title ? d.title : "";
  f.percent = Optional(d.percent);
  f.progress = Optional(d.progress);
  f.status = Optional(d.status);
  f.message = Optional(d.message);
  if (WriteAppended(record_fd_, RecordLine(f) + '\n')) return;
  record_problem_ = "the dialog record " + record_path_ + " could not be written: " +
                    (errno ? std::strerror(errno) : "not every byte was written");
  CloseQuietly(record_fd_);
  record_fd_ = -1;
  // From here on the operator sees the dialogs on stderr instead.
  display_ = MakeLogDisplay(2);
}

}  // namespace vqrvfy::cli
