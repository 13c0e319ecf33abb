/*
 * Appends one JSON object per shown panel, each on its own line, to a file, and turns to a log
 * display on standard error once the file cannot be opened or written. Show() has RecordLine()
 * build the line from a PanelFields copy, which FieldsOf() makes from the views FieldViewsOf()
 * takes into the panel's memory. Which optional fields are set decides which keys appear. GiveUp()
 * swaps the open fd_ for fallback_, and nothing opens the file again.
 */
#include <cerrno>
#include <cstring>

#include "display/displays.h"
#include "common/chars/spellings.h"
#include "common/terminal/quiet_write.h"
#include "layout/latin1_text.h"

namespace vqrvfy {
namespace {

void AppendJsonString(std::string* out, std::string_view s) {
  *out += '"';
  AppendEscaped(out, s, kRecordJsonSpelling);
  *out += '"';
}

void AppendKey(std::string* out, const char* key, std::string_view value) {
  *out += ",\"";
  *out += key;
  *out += "\":";
  AppendJsonString(out, value);
}

class RecordDisplay final : public Display {
 public:
  explicit RecordDisplay(const std::string& path) : path_(path) {
    std::string why;
    fd_ = OpenForAppend(path, &why);
    if (fd_ < 0) GiveUp(why);
  }
  ~RecordDisplay() override {
    if (fd_ >= 0) CloseQuietly(fd_);
  }

  void Show(const PanelView& panel) override {
    // Cleared before the write, so a code left in the block by an earlier showing cannot end the
    // process; the fallback runs later and may set its own.
    panel.set_event_code(0);
    if (fd_ >= 0 && !WriteAppended(fd_, RecordLine(panel) + '\n')) {
      GiveUp(errno == 0 ? "not every byte was written" : std::strerror(errno));
    }
    // A record that cannot be kept never loses the run, nor an error the
    // operator must see.
    if (fallback_) fallback_->Show(panel);
  }

 private:
  // Says once, on standard error, that the record is not being kept, and
  // shows the dialogs there from then on.
  void GiveUp(const std::string& why) {
    if (fd_ >= 0) CloseQuietly(fd_);
    // -1 keeps later Show() calls from writing and the destructor from closing the descriptor a
    // second time.
    fd_ = -1;
    WriteQuietly(2, VisibleText("Error!\nThe dialog record " + path_ +
                                " cannot be written: " + why +
                                ".\nDialogs are shown here instead.\n"));
    fallback_ = MakeLogDisplay(2);
  }

  std::string path_;
  int fd_;
  std::unique_ptr<Display> fallback_;
};

}  // namespace

PanelFieldViews FieldViewsOf(const PanelView& panel) {
  PanelFieldViews f;
  f.panel = panel.name();
  f.mode = panel.display_mode();
  f.title = panel.title();
  const char* d = reinterpret_cast<const char*>(panel.data);
  // The length is checked before the fields are read: a shorter data area leaves all three unset,
  // and the line then holds just panel and mode.
  if (f.panel == transdlg::kName && panel.data_length() >= transdlg::kDataSize) {
    using namespace transdlg;
    f.percent.emplace(d + kPercentDone.offset, kPercentDone.width);
    f.progress.emplace(TrimRight({d + kProgressLine.offset, kProgressLine.width}));
    f.status.emplace(TextOf(d + kStatusLine.offset, kStatusLine.width));
  } else if (f.panel == ftperror::kName) {
    f.message = ErrorTextView(panel);
  }
  return f;
}

PanelFields FieldsOf(const PanelView& panel) {
  PanelFieldViews v = FieldViewsOf(panel);
  auto copy = [](const std::optional<std::string_view>& s) {
    return s ? std::optional<std::string>(*s) : std::nullopt;
  };
  return {std::string(v.panel), v.mode,           std::string(v.title), copy(v.percent),
          copy(v.progress),     copy(v.status), copy(v.message)};
}

std::string RecordLine(const PanelView& panel) { return RecordLine(FieldsOf(panel)); }

std::string RecordLine(const PanelFields& f) {
  std::string out = "{\"panel\":";
  AppendJsonString(&out, f.panel);
  out += ",\"mode\":" + std::to_string(f.mode);
  // A panel with neither percent nor message gets no title: name X in mode 1 gives
  // {"panel":"X","mode":1}.
  if (f.percent || f.message) AppendKey(&out, "title", f.title);
  if (f.percent) AppendKey(&out, "percent", *f.percent);
  if (f.progress) AppendKey(&out, "progress", *f.progress);
  if (f.status) AppendKey(&out, "status", *f.status);
  if (f.message) AppendKey(&out, "message", *f.message);
  out += '}';
  return out;
}

std::unique_ptr<Display> MakeRecordDisplay(const std::string& path) {
  return std::make_unique<RecordDisplay>(path);
}

}  // namespace vqrvfy
