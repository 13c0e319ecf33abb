#include "cli/submit/send/ftp_link.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>

#include "cli/credentials/password_echo.h"
#include "cli/files/regular_file.h"
#include "cli/submit/send/send_url.h"
#include "common/chars/spellings.h"

namespace vqrvfy::cli {
namespace {

// libcurl takes at most 2 MiB; a large buffer keeps the upload as fast as
// curl -T on a fast link.
constexpr long kUploadBufferBytes = 512 * 1024;
// Connecting, the TLS handshake and the login; the wait for any one reply;
// a transfer slower than 1 byte a second for this long ends. The deadline
// bounds them all.
constexpr long kConnectMs = 20000;
constexpr long kReplySeconds = 30;
constexpr long kStallSeconds = 30;
// A certificate file larger than this is no certificate file.
constexpr size_t kMaxCaFileBytes = 4 << 20;

Error GlobalInit() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result == CURLE_OK) return std::nullopt;
  return std::string("the FTP client could not start: ") + curl_easy_strerror(result);
}

struct FreeList {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

long MillisecondsUntil(SendClock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - SendClock::now());
  return std::max<long>(1, long(left.count()));
}

// Failures that the network or a busy server may cause and a later try
// may not meet.
bool TransientCode(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_CANT_GET_HOST:
      return true;
    default:
      return false;
  }
}

}  // namespace

struct FtpLink::Impl {
  SendTarget target;
  const std::string* password;
  bool require_tls;
  const std::atomic<int>* interrupted;
  FtpTranscript transcript;
  std::unique_ptr<CURL, void (*)(CURL*)> curl{nullptr, curl_easy_cleanup};
  std::unique_ptr<curl_slist, FreeList> quote;
  std::set<std::string> optional_commands;  // this step's '*' commands
  char detail[CURL_ERROR_SIZE] = {};
  std::string tls_version = "none", tls_cipher = "none";
  // The transfer under way.
  HashedSource* source = nullptr;
  uint64_t offset = 0;
  uint64_t shown = UINT64_MAX;
  const std::function<void(uint64_t)>* progress = nullptr;
  Error source_error;

  Impl(const SendTarget& t, const std::string& p, bool tls, const std::atomic<int>* i)
      : target(t), password(&p), require_tls(tls), interrupted(i), transcript(&p) {}

  bool Interrupted() const { return interrupted != nullptr && interrupted->load() != 0; }
  Error SetOptions();
  Error TrustCertificates();
  void NoteTls(CURL* c);
  void SetCommands(const std::vector<std::string>& commands);
  FtpStep Perform(SendClock::time_point until);
  FtpStep Judge(CURLcode code, size_t mark, SendClock::time_point until);
};

namespace {

int OnDebug(CURL* c, curl_infotype type, char* data, size_t size, void* user) {
  auto* m = static_cast<FtpLink::Impl*>(user);
  if (type == CURLINFO_HEADER_OUT) m->transcript.Sent(std::string_view(data, size));
  if (type == CURLINFO_HEADER_IN) {
    m->transcript.Received(std::string_view(data, size));
    m->NoteTls(c);
  }
  return 0;
}

size_t OnRead(char* buf, size_t size, size_t n, void* user) {
  auto* m = static_cast<FtpLink::Impl*>(user);
  if (m->Interrupted()) return CURL_READFUNC_ABORT;
  size_t got = 0;
  m->source_error = m->source->Read(buf, size * n, &got);
  return m->source_error ? CURL_READFUNC_ABORT : got;
}

// libcurl seeks here before an APPE: the source reads and hashes the part
// the server holds, so that the digest covers the whole file.
int OnSeek(void* user, curl_off_t offset, int origin) {
  auto* m = static_cast<FtpLink::Impl*>(user);
  if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_FAIL;
  m->source_error = m->source->Restart(uint64_t(offset));
  return m->source_error ? CURL_SEEKFUNC_FAIL : CURL_SEEKFUNC_OK;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
  auto* m = static_cast<FtpLink::Impl*>(user);
  if (m->Interrupted()) return 1;  // ends the transfer at once
  if (m->progress != nullptr && *m->progress && m->offset + uint64_t(sent) != m->shown) {
    m->shown = m->offset + uint64_t(sent);
    (*m->progress)(m->shown);
  }
  return 0;
}

}  // namespace

void FtpLink::Impl::NoteTls(CURL* c) {
  const curl_tlssessioninfo* info = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || info == nullptr) return;
  if (info->backend != CURLSSLBACKEND_OPENSSL || info->internals == nullptr) {
    tls_version = tls_cipher = "none";
    return;
  }
  auto* ssl = static_cast<SSL*>(info->internals);
  if (!SSL_is_init_finished(ssl)) return;
  const char* cipher = SSL_get_cipher_name(ssl);
  tls_version = SSL_get_version(ssl);
  tls_cipher = cipher != nullptr ? cipher : "none";
}

// VQRVFY_CA_FILE's certificates are trusted on top of the system's:
// libcurl takes one bundle, so both go in as one block.
Error FtpLink::Impl::TrustCertificates() {
  const char* extra = std::getenv("VQRVFY_CA_FILE");
  if (extra == nullptr || *extra == '\0') return std::nullopt;
  const std::string shown = Escaped(extra, kOperatorSpelling);
  std::string added, block;
  if (Error e = ReadRegularFile(extra, kMaxCaFileBytes, &added)) {
    return "the certificate file " + shown + " (VQRVFY_CA_FILE) cannot be read: " + *e;
  }
  char* system_file = nullptr;
  if (curl_easy_getinfo(curl.get(), CURLINFO_CAINFO, &system_file) == CURLE_OK &&
      system_file != nullptr) {
    // Without it only the added certificates are trusted, which is no worse.
    ReadRegularFile(system_file, kMaxCaFileBytes, &block);
  }
  block += "\n" + added;
  curl_blob blob{block.data(), block.size(), CURL_BLOB_COPY};
  CURLcode c = curl_easy_setopt(curl.get(), CURLOPT_CAINFO_BLOB, &blob);
  if (c != CURLE_OK) {
    return "the certificate file " + shown + " (VQRVFY_CA_FILE) cannot be used: " +
           curl_easy_strerror(c);
  }
  return std::nullopt;
}

Error FtpLink::Impl::SetOptions() {
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // the command's signals are its own
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  if (!target.user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, target.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password->c_str());
  }
  // AUTH TLS always comes first, so that a password never goes in the
  // clear to a server that could have encrypted it; required (ftps://,
  // --require-tls), a server that refuses it gets no login at all.
  bool tls = target.scheme == SendScheme::kFtps || require_tls;
  curl_easy_setopt(c, CURLOPT_USE_SSL, long(tls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);
  curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
  curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferBytes);
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, kReplySeconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, OnDebug);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // feeds OnDebug; prints nothing
  curl_easy_setopt(c, CURLOPT_READFUNCTION, OnRead);
  curl_easy_setopt(c, CURLOPT_READDATA, this);
  curl_easy_setopt(c, CURLOPT_SEEKFUNCTION, OnSeek);
  curl_easy_setopt(c, CURLOPT_SEEKDATA, this);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  return TrustCertificates();
}

void FtpLink::Impl::SetCommands(const std::vector<std::string>& commands) {
  quote.reset();
  optional_commands.clear();
  curl_slist* list = nullptr;
  for (const std::string& command : commands) {
    curl_slist* grown = curl_slist_append(list, command.c_str());
    if (grown == nullptr) break;  // out of memory: the step runs without it and fails
    list = grown;
    if (!command.empty() && command[0] == '*') optional_commands.insert(command.substr(1));
  }
  quote.reset(list);
  curl_easy_setopt(curl.get(), CURLOPT_QUOTE, list);
}

FtpStep FtpLink::Impl::Perform(SendClock::time_point until) {
  const size_t mark = transcript.Mark();
  if (Interrupted()) {
    FtpStep step;
    step.interrupted = true;
    step.why = "interrupted";
    step.mark = mark;
    return step;
  }
  CURL* c = curl.get();
  long ms = MillisecondsUntil(until);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, ms);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::min(ms, kConnectMs));
  detail[0] = '\0';
  source_error.reset();
  CURLcode code = curl_easy_perform(c);
  return Judge(code, mark, until);
}

FtpStep FtpLink::Impl::Judge(CURLcode code, size_t mark, SendClock::time_point until) {
  FtpStep step;
  step.mark = mark;
  step.ok = code == CURLE_OK;
  if (step.ok) return step;
  step.interrupted = Interrupted();
  step.source_failed = source_error.has_value();
  step.timed_out = code == CURLE_OPERATION_TIMEDOUT && SendClock::now() >= until;
  // The reply that ended the step, if a reply did: the last exchange, when
  // it was answered and its command is not one that may be refused.
  const FtpExchange* last = transcript.Latest(mark);
  step.reply_lost = last != nullptr && last->code < 200;
  const bool decisive = last != nullptr && last->code >= 400 &&
                        optional_commands.count(last->command) == 0;
  if (code == CURLE_LOGIN_DENIED) {
    step.transient = false;
  } else if (decisive) {
    step.transient = last->code < 500;
  } else {
    step.transient = TransientCode(code);
  }
  if (step.interrupted || step.source_failed) step.transient = false;

  if (step.source_failed) {
    step.why = *source_error;
    return step;
  }
  if (step.interrupted) {
    step.why = "interrupted";
    return step;
  }
  std::string words = curl_easy_strerror(code);
  std::string d = detail;
  while (!d.empty() && (d.back() == '\n' || d.back() == '\r')) d.pop_back();
  if (HoldsPassword(d, *password)) d = kReplyWithheld;
  if (!d.empty()) words = d.find(words) == std::string::npos ? words + ": " + d : d;
  if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE) {
    words += " (to trust a private server, name a PEM file of its certificate in "
             "VQRVFY_CA_FILE)";
  }
  step.why = Escaped(words, kOutsideSpelling);
  if (last != nullptr && last->code >= 400) step.why += "; the server said: " + ShownReply(last);
  return step;
}

FtpLink::FtpLink(const SendTarget& target, const std::string& password, bool require_tls,
                 const std::atomic<int>* interrupted)
    : impl_(std::make_unique<Impl>(target, password, require_tls, interrupted)) {}

FtpLink::~FtpLink() = default;

Error FtpLink::Open() {
  if (Error e = GlobalInit()) return e;
  impl_->curl.reset(curl_easy_init());
  if (!impl_->curl) return "the FTP client could not start a transfer";
  return impl_->SetOptions();
}

FtpStep FtpLink::Run(const std::vector<std::string>& commands, SendClock::time_point until) {
  CURL* c = impl_->curl.get();
  const std::string url = TargetUrl(impl_->target, "", false);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(c, CURLOPT_NOBODY, 1L);  // the commands and nothing else
  curl_easy_setopt(c, CURLOPT_RESUME_FROM_LARGE, curl_off_t(0));
  impl_->SetCommands(commands);
  impl_->progress = nullptr;
  return impl_->Perform(until);
}

FtpStep FtpLink::Store(const std::string& name, HashedSource* source, uint64_t offset,
                       bool ascii, const std::vector<std::string>& before,
                       SendClock::time_point until,
                       const std::function<void(uint64_t)>& progress) {
  CURL* c = impl_->curl.get();
  const std::string url = TargetUrl(impl_->target, name, false);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(source->size()));
  curl_easy_setopt(c, CURLOPT_RESUME_FROM_LARGE, curl_off_t(offset));
  curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
  impl_->SetCommands(before);
  impl_->source = source;
  impl_->offset = offset;
  impl_->shown = UINT64_MAX;
  impl_->progress = &progress;
  // From the start: the seek of a resumed transfer moves it on.
  if (Error e = source->Restart(0)) {
    FtpStep step;
    step.source_failed = true;
    step.why = *e;
    return step;
  }
  FtpStep step = impl_->Perform(until);
  impl_->progress = nullptr;
  impl_->source = nullptr;
  return step;
}

void FtpLink::IgnoreInterrupt() { impl_->interrupted = nullptr; }

const FtpTranscript& FtpLink::transcript() const { return impl_->transcript; }
const std::string& FtpLink::tls_version() const { return impl_->tls_version; }
const std::string& FtpLink::tls_cipher() const { return impl_->tls_cipher; }

}  // namespace vqrvfy::cli
