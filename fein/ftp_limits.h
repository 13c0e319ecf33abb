// What a fetch puts up with from a server: how long it waits on one that
// does not answer, so that a dead or stalled server cannot hold the operator
// for ever, and how much of a table it takes.
#ifndef VQRVFY_FEIN_FTP_LIMITS_H_
#define VQRVFY_FEIN_FTP_LIMITS_H_

#include <cstdint>

namespace vqrvfy {

// The largest FEIN table a fetch takes: the agency's (one 21-character line
// per provider) is far smaller; more is a broken or hostile server.
constexpr uint64_t kMaxFeinTableBytes = uint64_t(32) << 20;

struct FtpLimits {
  // Connecting, the TLS handshake and the login together.
  long connect_timeout_ms = 20000;
  // The longest wait for any one reply on the control connection.
  long reply_timeout_seconds = 30;
  // A transfer slower than stall_bytes_per_second for stall_seconds ends.
  long stall_seconds = 30;
  long stall_bytes_per_second = 1;
};

// The limits that every later fetch uses. For tests, which shorten them;
// the module itself always runs with the defaults.
void SetFtpLimits(const FtpLimits& limits);
FtpLimits GetFtpLimits();

}  // namespace vqrvfy

#endif  // VQRVFY_FEIN_FTP_LIMITS_H_
