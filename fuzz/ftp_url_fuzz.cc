// Session URLs and logins on arbitrary bytes, as a host hands them to
// FtpOpenSession. The input is URL NUL user NUL password (missing parts are
// absent: NULL). Nothing that holds a control character is ever accepted,
// and an accepted URL gives a target that is well formed and parses again
// to itself.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fein/ftp_client.h"
#include "fein/ftp_url.h"

using namespace vqrvfy;

namespace {

bool Control(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool Same(const FtpTarget& a, const FtpTarget& b) {
  return a.scheme == b.scheme && a.url == b.url && a.host == b.host &&
         a.port == b.port && a.path == b.path && a.folder == b.folder;
}

// A decoded folder as a URL path again: every byte but the unreserved ones
// escaped.
std::string Escape(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
        (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

void CheckTarget(const FtpTarget& t) {
  if (t.scheme == FtpScheme::kFile) {
    if (!t.url.empty() || !t.host.empty() || t.port != 0 || !t.path.empty()) {
      std::abort();
    }
    if (t.folder.empty() || t.folder.front() != '/' || t.folder.back() != '/' ||
        Control(t.folder)) {
      std::abort();
    }
    FtpTarget again;
    if (!ParseFtpUrl("file://" + Escape(t.folder), &again) || !Same(t, again)) {
      std::abort();
    }
    return;
  }
  const std::string_view scheme =
      t.scheme == FtpScheme::kFtps ? "ftps://" : "ftp://";
  if (t.url.compare(0, scheme.size(), scheme) != 0 || t.url.back() != '/' ||
      Control(t.url)) {
    std::abort();
  }
  if (t.host.empty() || Control(t.host) || t.port < 0 || t.port > 65535) {
    std::abort();
  }
  if (t.path.empty() || t.path.front() != '/' || t.path.back() != '/' ||
      Control(t.path) || !t.folder.empty()) {
    std::abort();
  }
  FtpTarget again;
  if (!ParseFtpUrl(t.url, &again) || !Same(t, again)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);

  FtpTarget whole;
  if (ParseFtpUrl(all, &whole)) {
    if (Control(all)) std::abort();
    CheckTarget(whole);
  }

  // The three C strings a host passes.
  std::string parts[3];
  int count = 0;
  for (size_t at = 0; count < 3; ++count) {
    size_t nul = all.find('\0', at);
    parts[count] = std::string(all.substr(at, nul - at));
    if (nul == std::string_view::npos) {
      ++count;
      break;
    }
    at = nul + 1;
  }
  const char* user = count > 1 ? parts[1].c_str() : nullptr;
  const char* password = count > 2 ? parts[2].c_str() : nullptr;
  const uint32_t flags = size > 0 ? data[size - 1] & 1u : 0u;
  const int32_t session = OpenSession(parts[0].c_str(), user, password, flags);
  const bool refused_text = Control(parts[0]) || (user && Control(user)) ||
                            (password && Control(password));
  FtpTarget target;
  const bool parses = ParseFtpUrl(parts[0], &target);
  if (session == -1) {
    // Refused only for a control character or a URL of no known form.
    if (!refused_text && parses) std::abort();
    return 0;
  }
  if (session < 1 || refused_text || !parses) std::abort();
  CheckTarget(target);
  CloseSession(session);
  return 0;
}
