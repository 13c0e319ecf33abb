// Sends one file to a SendTarget and proves what the target then holds:
// over FTP (libcurl) or by copying into a drop folder (file://). The caller
// has verified and checked the file; this layer never looks at records.
#ifndef VQRVFY_CLI_SUBMIT_SEND_SENDER_H_
#define VQRVFY_CLI_SUBMIT_SEND_SENDER_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/submit/send/send_target.h"
#include "platform/error.h"

namespace vqrvfy::cli {

using SendClock = std::chrono::steady_clock;

struct SendRequest {
  SendTarget target;
  std::string password;          // for target.user; never logged or shown
  bool require_tls = false;      // ftp://: refuse a server that will not AUTH TLS
  int fd = -1;                   // the staged file, open for reading, at offset 0
  uint64_t size = 0;             // its size as checked
  std::string expected_sha256;   // lower-case hex, from the own check
  // The first temporary name, in the target's folder (the caller records it
  // in the ledger before the send); empty: straight to target.name.
  std::string temporary;
  bool ascii = false;            // TYPE A: the stored size cannot prove the send
  int retries = 3;               // transient failures retried this often
  SendClock::time_point deadline;  // for the whole send
  // Called before each STOR / copy with the name about to be written (the
  // first temporary, a fresh one after a failed proof, or target.name).
  std::function<void(const std::string& name)> before_store;
  // Called now and then with the bytes the target has taken so far.
  std::function<void(uint64_t sent, uint64_t total)> progress;
  // Set (to the signal's number) when the user interrupts: the send stops at
  // once and cleans up as a failed send does.
  const std::atomic<int>* interrupted = nullptr;
};

enum class Proof {
  kNone,        // not proven
  kSize,        // "size"
  kSizeAndHash  // "size and SHA-256 from the server"
};

struct SendOutcome {
  std::string method;          // "ftp" or "copy"
  bool sent = false;           // every byte taken and the final name in place
  bool proven = false;         // and what the target holds proven the same
  Proof proof = Proof::kNone;
  uint64_t bytes_sent = 0;
  std::string sha256_sent;     // of the bytes as they went out
  std::optional<uint64_t> server_size;
  std::string server_sha256;   // empty: the server offers none
  std::string temporary;       // the temporary name the proven file had; empty: none
  std::vector<std::string> temporaries;  // every temporary written, in order
  bool renamed = false;        // temporary renamed onto target.name
  std::string tls_version;     // "TLSv1.3", or "none"
  std::string tls_cipher;      // or "none"
  int attempts = 0;            // transfers started
  std::vector<std::string> replies;  // the server's last replies (at most 12),
                                     // escaped, any echo of the password withheld
  std::string error;           // why it was not sent or not proven; empty when proven
  // What a failed send left behind, in words for the user: "removed",
  // "the server refused to delete ...", etc. Empty when nothing was left.
  std::string cleanup;
  int interrupted_by = 0;      // the signal that stopped it, 0 when none
};

// Sends request.fd's bytes to the target: to the temporary name, proves its
// size (SIZE, else MLST) and, where the server offers one, its SHA-256
// (HASH, XSHA256), checks that the bytes sent hash to expected_sha256, then
// renames it onto target.name; without a temporary, straight to the name.
// A failed or interrupted send deletes what it wrote where it can.
// Transient failures are retried (request.retries), with backoff.
SendOutcome SendFile(const SendRequest& request);

// Removes `name` in the target's folder, left by an earlier attempt that
// never ended. only_if_smaller_than: remove only when the server's size is
// below it (a straight send's partial file); 0: always. Returns what it did,
// in words; the reason when it could not.
struct RemoveOutcome {
  bool removed = false;
  bool absent = false;   // there was nothing to remove
  std::string said;      // what happened, for the user
};
RemoveOutcome RemoveLeftover(const SendTarget& target, const std::string& password,
                             bool require_tls, const std::string& name,
                             uint64_t only_if_smaller_than, SendClock::time_point deadline);

// VQRVFY_SEND_DEADLINE_S as seconds (1-86400, default 300); the reason
// when it is set to anything else.
Error SendDeadlineSeconds(int* seconds);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_SUBMIT_SEND_SENDER_H_
