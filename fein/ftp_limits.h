// What a fetch puts up with from a server: how long it waits on one that
// does not answer, so that a dead or stalled server cannot hold the operator
// for ever, and how much of a table it takes.
#ifndef VQRVFY_FEIN_FTP_LIMITS_H_
#define VQRVFY_FEIN_FTP_LIMITS_H_

#include <cstdint>
#include <string>

namespace vqrvfy {

// The largest FEIN table a fetch takes: the agency's (one 21-character line
// per provider) is far smaller; more is a broken or hostile server.
constexpr uint64_t kMaxFeinTableBytes = uint64_t(32) << 20;

// VQRVFY_FTP_DEADLINE_S: whole seconds from 1 to kMaxDeadlineSeconds; an
// empty, malformed or out-of-range value leaves the default.
constexpr long kDefaultDeadlineSeconds = 300;
constexpr long kMaxDeadlineSeconds = 86400;
long DeadlineFromEnvironment(const std::string& value);

struct FtpLimits {
  // Connecting, the TLS handshake and the login together.
  long connect_timeout_ms = 20000;
  // The longest wait for any one reply on the control connection.
  long reply_timeout_seconds = 30;
  // A transfer slower than stall_bytes_per_second for stall_seconds ends.
  long stall_seconds = 30;
  long stall_bytes_per_second = 1;
  // The whole fetch, from connecting to the last byte: a server that
  // trickles just fast enough never to stall still cannot hold a run (and
  // the folder's lock) longer. VQRVFY_FTP_DEADLINE_S sets it for each fetch.
  long deadline_seconds = kDefaultDeadlineSeconds;
};

// The limits that every later fetch uses. For tests, which shorten them;
// the module itself always runs with the defaults.
void SetFtpLimits(const FtpLimits& limits);
FtpLimits GetFtpLimits();

}  // namespace vqrvfy

#endif  // VQRVFY_FEIN_FTP_LIMITS_H_
