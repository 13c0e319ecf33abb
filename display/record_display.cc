#include <cstdio>

#include "display/displays.h"
#include "display/quiet_write.h"

namespace vqrvfy {
namespace {

void AppendJsonString(std::string* out, std::string_view s) {
  *out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"': *out += "\\\""; break;
      case '\\': *out += "\\\\"; break;
      case '\r': *out += "\\r"; break;
      case '\n': *out += "\\n"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04X", c);  // Latin-1
          *out += esc;
        } else {
          *out += char(c);
        }
    }
  }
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
  explicit RecordDisplay(const std::string& path) : fd_(OpenForAppend(path)) {}
  ~RecordDisplay() override {
    if (fd_ >= 0) CloseQuietly(fd_);
  }

  void Show(const PanelView& panel) override {
    panel.set_event_code(0);
    std::string line = RecordLine(panel);
    line += '\n';
    // A full disk loses the line, never the run.
    if (fd_ >= 0) WriteAppended(fd_, line);
  }

 private:
  int fd_;
};

}  // namespace

std::string RecordLine(const PanelView& panel) {
  std::string name = panel.name();
  std::string out = "{\"panel\":";
  AppendJsonString(&out, name);
  out += ",\"mode\":" + std::to_string(panel.display_mode());
  const char* d = reinterpret_cast<const char*>(panel.data);
  if (name == transdlg::kName && panel.data_length() >= transdlg::kDataSize) {
    using namespace transdlg;
    AppendKey(&out, "title", panel.title());
    AppendKey(&out, "percent", {d + kPercentDone.offset, kPercentDone.width});
    AppendKey(&out, "progress",
              TrimRight({d + kProgressLine.offset, kProgressLine.width}));
    AppendKey(&out, "status", TextOf(d + kStatusLine.offset, kStatusLine.width));
  } else if (name == ftperror::kName) {
    AppendKey(&out, "title", panel.title());
    AppendKey(&out, "message", ErrorText(panel));
  }
  out += '}';
  return out;
}

std::unique_ptr<Display> MakeRecordDisplay(const std::string& path) {
  return std::make_unique<RecordDisplay>(path);
}

}  // namespace vqrvfy
