/*
 * Picks the transport by the target's scheme: kFile goes to the folder functions, both FTP schemes
 * to the FTP ones, for sending and for removing alike. It also reads the send deadline from the
 * environment.
 */
#include "cli/submit/send/sender.h"

#include <cstdlib>

#include "cli/submit/send/file_send.h"
#include "cli/submit/send/ftp_send.h"
#include "common/chars/spellings.h"
#include "layout/digits.h"

namespace vqrvfy::cli {
namespace {

constexpr int kDefaultDeadlineSeconds = 300;
constexpr uint64_t kMaxDeadlineSeconds = 86400;

}  // namespace

SendOutcome SendFile(const SendRequest& request) {
  if (request.target.scheme == SendScheme::kFile) return CopyToFolder(request);
  return SendOverFtp(request);
}

// password, require_tls and deadline reach only the FTP branch; a folder removal gets just the
// name and the size limit.
RemoveOutcome RemoveLeftover(const SendTarget& target, const std::string& password,
                             bool require_tls, const std::string& name,
                             uint64_t only_if_smaller_than, SendClock::time_point deadline) {
  if (target.scheme == SendScheme::kFile) {
    return RemoveFromFolder(target, name, only_if_smaller_than);
  }
  return RemoveOverFtp(target, password, require_tls, name, only_if_smaller_than, deadline);
}

// *seconds is written only on success; after an error it keeps the caller's value.
Error SendDeadlineSeconds(int* seconds) {
  const char* value = std::getenv("VQRVFY_SEND_DEADLINE_S");
  // Set but empty counts as unset, so both give 300 s.
  if (value == nullptr || *value == '\0') {
    *seconds = kDefaultDeadlineSeconds;
    return std::nullopt;
  }
  const std::string_view text(value);
  uint64_t parsed = 0;
  // Six digits at most: more cannot be in range, and cannot wrap.
  if (text.size() > 6 || !ParseDigits(text, &parsed) || parsed < 1 ||
      parsed > kMaxDeadlineSeconds) {
    return "VQRVFY_SEND_DEADLINE_S must be whole seconds from 1 to 86400, not \"" +
           Escaped(text, kOperatorSpelling) + "\"";
  }
  *seconds = int(parsed);
  return std::nullopt;
}

}  // namespace vqrvfy::cli
