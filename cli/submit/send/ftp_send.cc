#include "cli/submit/send/ftp_send.h"

#include <algorithm>
#include <random>

#include "cli/submit/send/failed_send.h"
#include "cli/submit/send/ftp_link.h"
#include "cli/submit/send/ftp_replies.h"
#include "cli/submit/send/hashed_source.h"
#include "cli/submit/send/send_time.h"
#include "cli/submit/send/send_url.h"
#include "common/chars/ascii.h"

namespace vqrvfy::cli {
namespace {

constexpr size_t kMaxReplies = 12;

// A fresh temporary after a failed proof: the first one's name and a
// random suffix, so that whatever the server made of the first cannot be
// taken for the second.
std::string FreshTemporary(const std::string& first) {
  std::random_device random;
  const uint32_t value = random();
  return first + "-" +
         HexBytes(std::string_view(reinterpret_cast<const char*>(&value), sizeof value),
                  HexCase::kLower);
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// What the server holds under a name, against what was sent.
struct ProofResult {
  FtpStep step;             // the questions; not ok: unasked
  bool mismatch = false;    // it holds other bytes, or its hash cannot be read
  bool unproven = false;    // it answers nothing that could prove them
  bool hashed = false;      // its SHA-256 matched
  std::optional<uint64_t> size;
  std::string sha256;
  std::string why;
};

class FtpSend {
 public:
  explicit FtpSend(const SendRequest& r)
      : r_(r),
        link_(r.target, r.password, r.require_tls, r.interrupted),
        source_(r.fd, r.size),
        work_until_(WorkUntil(r.deadline)) {}

  SendOutcome Run();

 private:
  std::string Path(const std::string& name) const { return RemotePath(r_.target, name); }
  bool Interrupted() const { return InterruptSet(r_); }

  Error Transfer(const std::string& name);
  FtpStep Store(const std::string& name, uint64_t offset);
  uint64_t ResumePoint(const std::string& name);
  bool AppendRefused(const FtpStep& step) const;
  bool RetryAfter(const FtpStep& step);
  FtpStep RunWithRetries(const std::vector<std::string>& commands);
  ProofResult Prove(const std::string& name);
  SendOutcome Place(const std::string& name, const ProofResult& proof);
  bool Rename(const std::string& from, std::string* why);
  bool RenameHappened(const std::string& from);
  void Remove(const std::string& name);
  SendOutcome Fail(const std::string& why);
  SendOutcome Done();

  const SendRequest& r_;
  SendOutcome out_;
  FtpLink link_;
  HashedSource source_;
  const SendClock::time_point work_until_;
  FtpFeatures features_;
  bool features_known_ = false;
  int failures_ = 0;             // against r_.retries
  bool resume_refused_ = false;  // APPE refused: later tries start over
  std::string no_time_;          // why a failure was not tried again
  std::vector<std::string> written_;  // names a transfer went to, to delete on failure
  std::vector<std::string> cleanup_;
};

SendOutcome FtpSend::Run() {
  out_.method = "ftp";
  out_.tls_version = out_.tls_cipher = "none";
  if (Error e = link_.Open()) return Fail(*e);
  const bool straight = r_.temporary.empty();
  std::string name = straight ? r_.target.name : r_.temporary;
  std::string earlier;  // the proof that failed before
  for (;;) {
    if (Error e = Transfer(name)) return Fail(*e);
    // The bytes that went out are the file as checked: one changed since
    // is caught here, whatever the server holds.
    if (Error e = source_.Finish(&out_.sha256_sent)) return Fail(*e);
    out_.bytes_sent = source_.position();
    if (out_.sha256_sent != r_.expected_sha256) {
      return Fail("not proven: the file changed after its check: the bytes sent hash to " +
                  out_.sha256_sent + ", the check found " + Shown(r_.expected_sha256));
    }
    ProofResult proof;
    if (r_.ascii) {
      proof.unproven = true;
      proof.why = "an ASCII transfer (--ascii) may change line ends, so the server's size "
                  "cannot prove it";
    } else {
      proof = Prove(name);
      if (!proof.step.ok) {
        return Fail("the server could not be asked what it holds: " + proof.step.why +
                    no_time_);
      }
    }
    out_.server_size = proof.size;
    out_.server_sha256 = proof.sha256;
    if (!proof.mismatch) return Place(name, proof);
    // Sent again under a fresh temporary, so that whatever the server made
    // of this one cannot be taken for the next.
    Remove(name);
    if (failures_ >= r_.retries || Interrupted() || SendClock::now() >= work_until_) {
      std::string why = "not proven: " + proof.why;
      if (!earlier.empty() && earlier != proof.why) why += "; the try before: " + earlier;
      return Fail(why);
    }
    ++failures_;
    earlier = proof.why;
    if (!straight) name = FreshTemporary(r_.temporary);
  }
}

// Sends the file to `name`, trying again after a transient failure and
// going on from what the server holds where it can.
Error FtpSend::Transfer(const std::string& name) {
  for (uint64_t offset = 0;;) {
    FtpStep stored = Store(name, offset);
    if (stored.ok) return std::nullopt;
    if (offset > 0 && AppendRefused(stored)) {
      resume_refused_ = true;  // a server that will not append gets the whole file
      stored.transient = true;
    }
    if (!RetryAfter(stored)) {
      std::string why = "the transfer to " + Shown(name) + " failed: " + stored.why;
      if (stored.timed_out) {
        why += " (the send's deadline passed; VQRVFY_SEND_DEADLINE_S sets it)";
      }
      return why + no_time_;
    }
    offset = ResumePoint(name);
  }
}

// Puts the proven (or unprovable) file under its name. Unproven (no SIZE,
// MLST or hash, or --ascii), it still takes its name: the server took every
// byte and said so, the bytes sent are the file as checked, and a file left
// under its temporary name would be no send at all. The caller writes no
// receipt for it unless told to (--accept-unproven); the error says why.
SendOutcome FtpSend::Place(const std::string& name, const ProofResult& proof) {
  if (Interrupted()) return Fail("interrupted");
  if (name != r_.target.name) {
    std::string why;
    if (!Rename(name, &why)) return Fail(why);
    out_.renamed = true;
    out_.temporary = name;
  }
  written_.clear();  // in place: nothing to delete any more
  out_.sent = true;
  out_.proven = !proof.unproven;
  // A matching SHA-256 proves the size as well, even where SIZE is not
  // answered.
  out_.proof = proof.unproven ? Proof::kNone : proof.hashed ? Proof::kSizeAndHash : Proof::kSize;
  if (proof.unproven) out_.error = "sent, not proven: " + proof.why;
  return Done();
}

FtpStep FtpSend::Store(const std::string& name, uint64_t offset) {
  if (offset == 0) {
    if (r_.before_store) r_.before_store(name);
    if (name != r_.target.name &&
        std::find(out_.temporaries.begin(), out_.temporaries.end(), name) == out_.temporaries.end()) {
      out_.temporaries.push_back(name);
    }
  }
  std::vector<std::string> before;
  if (!features_known_) before.push_back("*FEAT");
  ++out_.attempts;
  auto progress = [this](uint64_t sent) {
    if (r_.progress) r_.progress(sent, r_.size);
  };
  FtpStep step = link_.Store(name, &source_, offset, r_.ascii, before, work_until_, progress);
  const FtpTranscript& t = link_.transcript();
  if (const FtpExchange* feat = t.Find("FEAT", step.mark); feat != nullptr && feat->code != 0) {
    features_ = FeaturesOf(feat);
    features_known_ = true;
  }
  // Written once the server began to take the data, or when what it did is
  // not known.
  const FtpExchange* stor = t.Find((offset > 0 ? "APPE " : "STOR ") + Path(name), step.mark);
  if (stor != nullptr && (stor->code < 300 || stor->preliminary) &&
      std::find(written_.begin(), written_.end(), name) == written_.end()) {
    written_.push_back(name);
  }
  return step;
}

// Where a dropped transfer may go on: the size of what the server holds,
// when it is a part of the file; 0 (start over) otherwise.
uint64_t FtpSend::ResumePoint(const std::string& name) {
  const bool written = std::find(written_.begin(), written_.end(), name) != written_.end();
  if (!written || r_.ascii || resume_refused_) return 0;
  const std::string size_command = "SIZE " + Path(name);
  FtpStep step = link_.Run({"*TYPE I", "*" + size_command}, work_until_);
  std::optional<uint64_t> size = SizeOf(link_.transcript().Find(size_command, step.mark));
  if (!step.ok || !size || *size == 0 || *size >= r_.size) return 0;
  return *size;
}

bool FtpSend::AppendRefused(const FtpStep& step) const {
  const FtpExchange* last = link_.transcript().Latest(step.mark);
  return last != nullptr && last->code >= 500 && StartsWith(last->command, "APPE ");
}

bool FtpSend::RetryAfter(const FtpStep& step) {
  if (!step.transient || Interrupted() || failures_ >= r_.retries) return false;
  if (!WaitBeforeRetry(failures_, work_until_, r_.interrupted)) {
    if (!Interrupted()) no_time_ = " (no time was left before the deadline to try again)";
    return false;
  }
  ++failures_;
  return true;
}

FtpStep FtpSend::RunWithRetries(const std::vector<std::string>& commands) {
  for (;;) {
    FtpStep step = link_.Run(commands, work_until_);
    if (step.ok || !RetryAfter(step)) return step;
  }
}

ProofResult FtpSend::Prove(const std::string& name) {
  const std::string path = Path(name);
  std::vector<std::string> commands = {"*TYPE I", "*SIZE " + path};
  if (!features_.answered || features_.mlst || !features_.size) commands.push_back("*MLST " + path);
  if (features_.hash_sha256) {
    commands.push_back("*OPTS HASH SHA-256");
    commands.push_back("*HASH " + path);
  } else if (features_.xsha256) {
    commands.push_back("*XSHA256 " + path);
  }
  ProofResult p;
  p.step = RunWithRetries(commands);
  if (!p.step.ok) return p;
  const FtpTranscript& t = link_.transcript();
  const size_t mark = p.step.mark;
  const uint64_t sent = source_.position();
  p.size = SizeOf(t.Find("SIZE " + path, mark));
  if (!p.size) p.size = MlstSizeOf(t.Find("MLST " + path, mark));
  if (p.size && *p.size != sent) {
    p.mismatch = true;
    p.why = "the server holds " + std::to_string(*p.size) + " bytes under " + Shown(name) +
            ", " + std::to_string(sent) + " were sent";
    return p;
  }
  if (features_.hash_sha256 || features_.xsha256) {
    // Offered, the server's hash must prove the file: an answer that cannot
    // be read fails the proof, never falls back to the size alone.
    std::string why;
    std::optional<std::string> hex =
        features_.hash_sha256 ? HashOf(t.Find("HASH " + path, mark), sent, &why)
                              : XSha256Of(t.Find("XSHA256 " + path, mark), &why);
    if (!hex) {
      p.mismatch = true;
      p.why = "the server offers SHA-256 but " + why + "; the bytes sent hash to " +
              out_.sha256_sent;
      return p;
    }
    p.sha256 = *hex;
    if (*hex != out_.sha256_sent) {
      p.mismatch = true;
      p.why = "the server's SHA-256 of " + Shown(name) + " is " + *hex +
              ", the bytes sent hash to " + out_.sha256_sent;
      return p;
    }
    p.hashed = true;
    return p;
  }
  if (!p.size) {
    p.unproven = true;
    p.why = "the server answers neither SIZE nor MLST for " + Shown(name) +
            " and offers no SHA-256";
  }
  return p;
}

bool FtpSend::Rename(const std::string& from, std::string* why) {
  const std::vector<std::string> commands = {"RNFR " + Path(from),
                                             "RNTO " + Path(r_.target.name)};
  for (;;) {
    FtpStep step = link_.Run(commands, work_until_);
    if (step.ok) return true;
    // An answer lost on the way may hide a rename that was made.
    if ((step.reply_lost || step.transient || step.interrupted) && RenameHappened(from)) {
      return true;
    }
    if (RetryAfter(step)) continue;
    *why = "the server did not rename " + Shown(from) + " to " + Shown(r_.target.name) +
           ": " + step.why + no_time_;
    return false;
  }
}

bool FtpSend::RenameHappened(const std::string& from) {
  link_.IgnoreInterrupt();  // a short look, even after an interrupt
  const std::string old_size = "SIZE " + Path(from), new_size = "SIZE " + Path(r_.target.name);
  FtpStep step =
      link_.Run({"*TYPE I", "*" + old_size, "*" + new_size}, CleanupUntil(r_.deadline));
  const FtpTranscript& t = link_.transcript();
  const FtpExchange* old_reply = t.Find(old_size, step.mark);
  return step.ok && old_reply != nullptr && old_reply->code == 550 &&
         SizeOf(t.Find(new_size, step.mark)) == source_.position();
}

void FtpSend::Remove(const std::string& name) {
  written_.erase(std::remove(written_.begin(), written_.end(), name), written_.end());
  const SendClock::time_point until = CleanupUntil(r_.deadline);
  if (SendClock::now() >= until) {
    cleanup_.push_back(Shown(name) + " may be left on the server: the deadline passed first");
    return;
  }
  const std::string command = "DELE " + Path(name);
  FtpStep step = link_.Run({"*" + command}, until);
  const FtpExchange* reply = link_.transcript().Find(command, step.mark);
  if (step.ok && reply != nullptr && reply->code / 100 == 2) {
    cleanup_.push_back("deleted " + Shown(name) + " from the server");
  } else if (reply != nullptr && reply->code != 0) {
    cleanup_.push_back("the server refused to delete " + Shown(name) + " (" +
                       ShownReply(reply) + "): delete it by hand");
  } else {
    cleanup_.push_back(Shown(name) + " may be left on the server: " + step.why);
  }
}

SendOutcome FtpSend::Fail(const std::string& why) {
  MarkFailed(r_, why, &out_);
  // A failed send deletes what it wrote, even after an interrupt, within
  // the short time clean-up has.
  link_.IgnoreInterrupt();
  const std::vector<std::string> written = written_;
  for (const std::string& name : written) Remove(name);
  return Done();
}

SendOutcome FtpSend::Done() {
  if (Interrupted()) out_.interrupted_by = r_.interrupted->load();
  out_.replies = link_.transcript().Replies(kMaxReplies);
  out_.tls_version = link_.tls_version();
  out_.tls_cipher = link_.tls_cipher();
  out_.cleanup.clear();
  for (const std::string& said : cleanup_) {
    out_.cleanup += (out_.cleanup.empty() ? "" : "; ") + said;
  }
  return out_;
}

}  // namespace

SendOutcome SendOverFtp(const SendRequest& request) { return FtpSend(request).Run(); }

RemoveOutcome RemoveOverFtp(const SendTarget& target, const std::string& password,
                            bool require_tls, const std::string& name,
                            uint64_t only_if_smaller_than, SendClock::time_point deadline) {
  RemoveOutcome out;
  FtpLink link(target, password, require_tls, nullptr);
  if (Error e = link.Open()) {
    out.said = *e;
    return out;
  }
  const std::string path = RemotePath(target, name), shown = Shown(name);
  const std::string size_command = "SIZE " + path, mlst_command = "MLST " + path;
  FtpStep asked = link.Run({"*TYPE I", "*" + size_command, "*" + mlst_command}, deadline);
  if (!asked.ok) {
    out.said = "could not ask the server about " + shown + ": " + asked.why;
    return out;
  }
  const FtpExchange* size_reply = link.transcript().Find(size_command, asked.mark);
  const FtpExchange* mlst_reply = link.transcript().Find(mlst_command, asked.mark);
  std::optional<uint64_t> size = SizeOf(size_reply);
  if (!size) size = MlstSizeOf(mlst_reply);
  // Missing: SIZE says no such file and MLST agrees or is not offered.
  const bool missing = !size && size_reply != nullptr && size_reply->code == 550 &&
                       (mlst_reply == nullptr || mlst_reply->code == 550 ||
                        mlst_reply->code == 500 || mlst_reply->code == 502);
  if (missing) {
    out.absent = true;
    out.said = "nothing was left under " + shown;
    return out;
  }
  if (only_if_smaller_than > 0 && !size) {
    out.said = shown + " is left on the server: its size cannot be read, so it may be whole";
    return out;
  }
  if (only_if_smaller_than > 0 && *size >= only_if_smaller_than) {
    out.said = shown + " is left on the server: it holds " + std::to_string(*size) +
               " bytes, as many as the whole file";
    return out;
  }
  const std::string command = "DELE " + path;
  FtpStep deleted = link.Run({"*" + command}, deadline);
  const FtpExchange* reply = link.transcript().Find(command, deleted.mark);
  if (deleted.ok && reply != nullptr && reply->code / 100 == 2) {
    out.removed = true;
    out.said = "deleted " + shown + " from the server";
  } else if (reply != nullptr && reply->code != 0) {
    out.said = "the server refused to delete " + shown + " (" + ShownReply(reply) + ")";
  } else {
    out.said = "could not delete " + shown + ": " + deleted.why;
  }
  return out;
}

}  // namespace vqrvfy::cli
