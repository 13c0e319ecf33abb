// One FTP login through libcurl, kept open between the steps of a send:
// the transfer and the commands around it (SIZE, RNFR, DELE...) go over the
// same control connection while the server keeps it. Every command names
// its file by its path from the login folder (no CWD), so a step never
// depends on where an earlier one left the server.
#ifndef VQRVFY_CLI_SUBMIT_SEND_FTP_LINK_H_
#define VQRVFY_CLI_SUBMIT_SEND_FTP_LINK_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/submit/send/ftp_replies.h"
#include "cli/submit/send/hashed_source.h"
#include "cli/submit/send/send_target.h"
#include "cli/submit/send/sender.h"
#include "platform/error.h"

namespace vqrvfy::cli {

// How one step on the connection ended.
struct FtpStep {
  bool ok = false;
  // Worth another try: a 4xx reply, a time-out, a connection lost or
  // refused. A 5xx reply, a refused login or a certificate is not.
  bool transient = false;
  bool interrupted = false;  // the user's interrupt stopped it
  bool timed_out = false;    // the time the step was given ran out
  // The connection ended before the last command was answered: what that
  // command did is not known.
  bool reply_lost = false;
  // The file to send could not be read, or ended early: no try will do
  // better.
  bool source_failed = false;
  std::string why;   // libcurl's words and the server's reply; never the password
  size_t mark = 0;   // where the transcript stood when the step began
};

class FtpLink {
 public:
  FtpLink(const SendTarget& target, const std::string& password, bool require_tls,
          const std::atomic<int>* interrupted);
  ~FtpLink();
  FtpLink(const FtpLink&) = delete;
  FtpLink& operator=(const FtpLink&) = delete;

  // Starts libcurl and loads the certificates to trust (the system's and
  // VQRVFY_CA_FILE's). The reason when it cannot.
  Error Open();

  // Runs `commands` after the login, no transfer. A command starting with
  // '*' may be refused without ending the step; any other refusal ends it.
  FtpStep Run(const std::vector<std::string>& commands, SendClock::time_point until);

  // Sends source's bytes from `offset` to `name` in the target's folder:
  // STOR, or APPE from the server's `offset` (the source restarted there),
  // after `before` (as for Run) and in ASCII (TYPE A) when ascii.
  // progress: the bytes the server has taken, from the file's start.
  FtpStep Store(const std::string& name, HashedSource* source, uint64_t offset, bool ascii,
                const std::vector<std::string>& before, SendClock::time_point until,
                const std::function<void(uint64_t)>& progress);

  // From now on steps run whatever the interrupt says: the clean-up after
  // an interrupt still deletes what the send wrote.
  void IgnoreInterrupt();

  const FtpTranscript& transcript() const;
  // The TLS of the control connection as last seen ("TLSv1.3" and its
  // cipher), "none" for plain FTP.
  const std::string& tls_version() const;
  const std::string& tls_cipher() const;

  // The handle and what its callbacks share (ftp_link.cc).
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_SUBMIT_SEND_FTP_LINK_H_
