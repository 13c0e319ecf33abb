#include "cli/submit/submit_command.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/check/file_hash.h"
#include "cli/credentials/password.h"
#include "cli/output/report.h"
#include "cli/receipts/receipt_store.h"
#include "cli/config/config_file.h"
#include "cli/submit/leftovers.h"
#include "cli/submit/own_target.h"
#include "cli/submit/receipt_json.h"
#include "cli/submit/send/sender.h"
#include "cli/submit/send_login.h"
#include "cli/submit/submit_report.h"
#include "cli/terminal/interrupt.h"
#include "cli/terminal/send_progress.h"
#include "cli/verify/verification.h"
#include "common/text/text.h"
#include "layout/paths.h"
#include "settings/settings_file.h"

namespace vqrvfy::cli {
namespace {

// Secrets of the run, wiped however it ends.
struct Secrets {
  VerificationContext context;
  Login send_login;
  ~Secrets() {
    Wipe(&context.login.password);
    Wipe(&send_login.password);
  }
};

// Before anything is verified: a target, taken as written, and a send
// deadline that can be kept.
std::optional<Failed> CheckSendOptions(const CommandLine& cl, const Server& server,
                                       SubmitReport* report, int* deadline_seconds) {
  if (cl.submit.send_to.empty()) {
    return Failed{kExitUsage,
                  "submit needs --send-to REMOTE (or send_to in VQRVFY.CONF): there is no "
                  "default target"};
  }
  if (auto failed = ParseSendTarget(cl.submit.send_to, server, !cl.verify.server.empty(),
                                    &report->target)) {
    return failed;
  }
  report->have_target = true;
  if (Error e = SendDeadlineSeconds(deadline_seconds)) return Failed{kExitUsage, *e};
  return std::nullopt;
}

// The temporary the file is written under beside REMOTE, named after the
// attempt so that the ledger leads to it; none for a straight send.
std::string TemporaryName(const SubmitReport& r, bool no_rename) {
  if (no_rename || r.target.quoted) return "";
  return r.target.name + ".vqrvfy-" + r.attempt.substr(r.attempt.size() - 8) + ".tmp";
}

// At a terminal the user is asked; elsewhere a file already sent is refused.
bool MaySendAgain(const SubmitReport& r, const Json& earlier, bool json) {
  if (json || ::isatty(0) != 1 || ::isatty(2) != 1) return false;
  std::string when = earlier.value("ended", std::string());
  std::fprintf(stderr,
               "%s already holds this file: receipt %s of %s. Send it again? [y/N] ",
               Visible(r.target.url).c_str(), Visible(r.earlier_receipt).c_str(),
               Visible(when).c_str());
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes";
}

int Finish(SubmitReport* r, bool json) {
  PrintSubmitReport(*r, json, stdout);
  return r->exit_status;
}

// Ends a run that sends nothing, the ledger told where it can be.
int NotSent(SubmitReport* r, SubmitOutcome outcome, const std::string& reason, bool json) {
  r->outcome = outcome;
  r->reason = reason;
  r->exit_status = kExitFailed;
  return Finish(r, json);
}

// The send itself: the ledger's start line first, then the transfer with
// interrupts deferred, then the receipt and the ledger's end line.
int Send(const CommandLine& cl, ReceiptStore* store, const DataFile& data, int fd,
         int deadline_seconds, const Login& login, SubmitReport* r) {
  // From the ledger's start line on, a signal stops the send, which is then
  // recorded and reported with the rest.
  static std::atomic<int> interrupted{0};
  DeferInterrupts(&interrupted);
  const std::string started = UtcTimestamp();
  r->send.temporary = TemporaryName(*r, cl.submit.no_rename);
  if (Error e = store->AppendToLedger(LedgerStart(*r, data, started))) {
    return NotSent(r, SubmitOutcome::kNotStarted,
                   "the ledger cannot be written, so nothing was sent: " + *e, cl.json);
  }
  r->attempted = true;
  SendRequest q;
  q.target = r->target;
  q.password = login.password;
  q.require_tls = cl.verify.require_tls;
  q.fd = fd;
  q.size = r->verify.check.size;
  q.expected_sha256 = r->verify.check.sha256;
  q.temporary = r->send.temporary;
  q.ascii = cl.submit.ascii;
  q.retries = cl.submit.retries;
  q.deadline = SendClock::now() + std::chrono::seconds(deadline_seconds);
  std::vector<std::string> ledger_errors;
  q.before_store = [&](const std::string& name) {
    if (name == q.temporary || name == q.target.name) return;
    if (Error e = store->AppendToLedger(LedgerTemporary(r->attempt, name, UtcTimestamp()))) {
      ledger_errors.push_back(*e);
    }
  };
  SendProgress progress(std::string(r->target.scheme == SendScheme::kFile ? "Copying to "
                                                                           : "Sending to ") +
                            r->target.url,
                        cl.json);
  q.progress = [&progress](uint64_t sent, uint64_t total) { progress.Update(sent, total); };
  q.interrupted = &interrupted;
  r->send = SendFile(q);
  Wipe(&q.password);
  progress.Finish();

  const SendOutcome& s = r->send;
  r->reason = s.error;
  const int sig = s.interrupted_by != 0 ? s.interrupted_by : interrupted.load();
  if (s.proven) {
    // A signal that came once the file was proven and in place changes
    // nothing of that: it gets its receipt, and the exit status says the
    // signal.
    r->outcome = SubmitOutcome::kProven;
  } else if (sig != 0) {
    r->outcome = SubmitOutcome::kInterrupted;
    if (r->reason.empty()) r->reason = "the send was interrupted";
    // As the command says it for any signal that ends it.
    const char* name = sigabbrev_np(sig);
    std::fprintf(stderr, "vqrvfy: %s\n",
                 sig == SIGINT ? "interrupted"
                               : ("stopped by SIG" + std::string(name ? name : "?")).c_str());
  } else if (s.sent) {
    r->outcome = SubmitOutcome::kUnproven;
  } else {
    r->outcome = SubmitOutcome::kFailed;
  }
  const bool accepted = r->outcome == SubmitOutcome::kUnproven && cl.submit.accept_unproven;
  r->accepted_unproven = accepted;
  if (r->outcome == SubmitOutcome::kProven || accepted) {
    r->receipt = ReceiptJson(*r, data, started, UtcTimestamp());
    if (Error e = store->WriteReceipt(r->receipt, &r->receipt_json, &r->receipt_text)) {
      r->receipt_error = *e;
    } else {
      r->receipt_written = true;
    }
  }
  if (Error e = store->AppendToLedger(LedgerEnd(*r, UtcTimestamp()))) ledger_errors.push_back(*e);
  for (const std::string& e : ledger_errors) {
    r->notes.push_back("the ledger could not be written: " + e);
  }
  if (r->target.scheme == SendScheme::kFtp && !login.user.empty() && s.bytes_sent > 0 &&
      (s.tls_version.empty() || s.tls_version == "none")) {
    r->notes.push_back("the server refused TLS (AUTH TLS), so the password and the file went "
                       "to it in the clear; with --require-tls the command refuses such a "
                       "server before any password is sent");
  }
  if (r->outcome == SubmitOutcome::kUnproven && !accepted) {
    r->notes.push_back("no receipt: the send could not be proven (--accept-unproven "
                       "writes one that says so)");
  }
  if (sig != 0) {
    r->exit_status = 128 + sig;
  } else {
    // The one word of success: proven, the receipt written and the ledger
    // complete.
    r->exit_status = r->outcome == SubmitOutcome::kProven && r->receipt_written &&
                             ledger_errors.empty()
                         ? kExitOk
                         : kExitFailed;
  }
  return Finish(r, cl.json);
}

}  // namespace

int RunSubmit(const CommandLine& given) {
  CommandLine cl = given;
  SubmitReport r;
  Secrets secrets;
  VerificationContext& context = secrets.context;
  int deadline_seconds = 0;
  auto before = [&r, &deadline_seconds](const CommandLine& c, const Server& server) {
    return CheckSendOptions(c, server, &r, &deadline_seconds);
  };
  if (auto failed = RunVerification(&cl, &r.verify, &context, before)) {
    return ReportError(failed->status, failed->reason, cl.json,
                       Json{{"sent", false}, {"proven", false}});
  }
  if (!r.verify.ready) {
    return NotSent(&r, SubmitOutcome::kNotReady,
                   "the verification did not end ready, so nothing was sent", cl.json);
  }
  DataFile data;
  data.path = context.input.path;
  if (Error e = HashFile(data.path, &data.size, &data.sha256)) {
    return NotSent(&r, SubmitOutcome::kNotStarted, *e, cl.json);
  }
  ReceiptStore store(r.verify.work_dir);
  if (Error e = store.Open()) {
    return NotSent(&r, SubmitOutcome::kNotStarted,
                   "no receipt could be kept, so nothing was sent: " + *e, cl.json);
  }
  r.ledger = store.folder() + "/" + kLedgerName;
  // RECEIPTS/ is there by now, and is no place to send to either.
  const std::string& dir = r.verify.work_dir;
  if (Error e = RefuseOwnTarget(
          r.target,
          {data.path, r.verify.upload_path, dir + "/" + settings::kFileName,
           dir + "/" + kFeinTableFileName, dir + "/" + kConfigFileName, dir + "/VQRVFY.LCK"},
          {dir + "/" + kUploadFolderName, dir + "/" + kReceiptsFolder})) {
    return NotSent(&r, SubmitOutcome::kNotStarted, *e, cl.json);
  }
  if (auto failed = LoginForSend(context.server, context.login, &r.target, &secrets.send_login)) {
    r.exit_status = failed->status;
    r.outcome = SubmitOutcome::kNotStarted;
    r.reason = failed->reason;
    return Finish(&r, cl.json);
  }
  if (Error e = SettleOpenAttempts(&store, r.target, secrets.send_login, cl.verify.require_tls,
                                   deadline_seconds, &r.earlier_attempts)) {
    r.notes.push_back("the attempts of earlier runs could not be looked at: " + *e);
  }
  r.attempt = NewAttemptId();
  Json earlier;
  if (!cl.submit.again &&
      store.FindProvenReceipt(r.verify.check.sha256, r.target.url, &earlier)) {
    r.earlier_receipt = earlier.value("id", std::string());
    if (!MaySendAgain(r, earlier, cl.json)) {
      const std::string reason = "an earlier receipt (" + r.earlier_receipt +
                                 ") proves that the target holds this file";
      if (Error e = store.AppendToLedger(
              LedgerRefused(r.attempt, UtcTimestamp(), data, r.target.url, reason))) {
        r.notes.push_back("the ledger could not be written: " + *e);
      }
      return NotSent(&r, SubmitOutcome::kAlreadySent, reason, cl.json);
    }
  }
  // The bytes the check passed, and no others: the file is read through
  // this descriptor only, and its size must still be the checked one.
  const int fd = ::open(r.verify.upload_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      uint64_t(st.st_size) != r.verify.check.size) {
    const std::string why = fd < 0 ? std::strerror(errno) : "it changed since its check";
    if (fd >= 0) ::close(fd);
    return NotSent(&r, SubmitOutcome::kNotStarted,
                   "cannot send " + r.verify.upload_path + ": " + why, cl.json);
  }
  const int status = Send(cl, &store, data, fd, deadline_seconds, secrets.send_login, &r);
  ::close(fd);
  return status;
}

}  // namespace vqrvfy::cli
