#include "cli/receipts/attempt_id.h"

#include <sys/random.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "cli/receipts/receipt_store.h"

namespace vqrvfy::cli {
namespace {

// Each character of `text` of the class its pattern names at that place:
// '9' a digit, 'x' a lower-case hex digit, anything else itself.
bool Fits(std::string_view text, std::string_view pattern) {
  if (text.size() != pattern.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    switch (pattern[i]) {
      case '9':
        if (!digit) return false;
        break;
      case 'x':
        if (!digit && !(c >= 'a' && c <= 'f')) return false;
        break;
      default:
        if (c != pattern[i]) return false;
    }
  }
  return true;
}

std::string Formatted(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, format, &utc);
  return text;
}

}  // namespace

bool IsAttemptId(std::string_view text) { return Fits(text, "99999999T999999Z-xxxxxxxx"); }

bool IsUtcTimestamp(std::string_view text) { return Fits(text, "9999-99-99T99:99:99Z"); }

bool IsSha256Hex(std::string_view text) { return Fits(text, std::string(64, 'x')); }

std::string UtcTimestamp() { return Formatted("%Y-%m-%dT%H:%M:%SZ"); }

std::string RandomHex8() {
  uint32_t random = 0;
  // Where the system gives no random bytes, the clock and the process
  // still set two attempts apart.
  if (::getrandom(&random, sizeof random, 0) != sizeof random) {
    random = uint32_t(std::time(nullptr)) * 2654435761u ^ uint32_t(::getpid());
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", unsigned(random));
  return hex;
}

std::string NewAttemptId() { return Formatted("%Y%m%dT%H%M%SZ") + "-" + RandomHex8(); }

}  // namespace vqrvfy::cli
