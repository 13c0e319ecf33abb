// The fetch from an FTP server on libcurl (the Linux build's transport).
#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "fein/ftp_sessions.h"
#include "common/chars/spellings.h"
#include "fein/ftp_limits.h"
#include "fein/ftp_local.h"
#include "fein/ftp_url.h"
#include "platform/platform.h"
#include "vqrvfy.h"

namespace vqrvfy {
namespace {

bool ReadWholeFile(Platform* platform, const std::string& path,
                   std::string* out, IoResult* result) {
  std::unique_ptr<ReadableFile> file;
  *result = platform->OpenForRead(path, &file);
  if (!result->ok()) return false;
  char buf[65536];
  for (;;) {
    size_t got = 0;
    *result = file->Read(buf, sizeof buf, &got);
    if (!result->ok()) return false;
    if (got == 0) return true;
    out->append(buf, got);
  }
}

// --- libcurl

Error GlobalInit() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result == CURLE_OK) return std::nullopt;
  return std::string("The FTP client could not start: ") + curl_easy_strerror(result);
}

struct Transfer {
  Landing* landing;
  const std::string* password;
  Error write_error;
  // The server's last line on the control connection; empty and withheld
  // when it held the password.
  std::string last_reply;
  bool last_reply_withheld = false;
  char last_reply_code = 0;  // its first digit
  // The login: AUTH asked for and granted (234), the password sent.
  bool auth_asked = false;
  bool tls = false;
  bool password_sent = false;
};

// The VQRVFY_FTP_LOGIN_* bits of a fetch.
int32_t LoginBits(const Transfer& t) {
  if (!t.password_sent) return 0;
  if (t.tls) return VQRVFY_FTP_LOGIN_TLS;
  return t.password->empty() ? 0 : VQRVFY_FTP_LOGIN_PASSWORD_IN_CLEAR;
}

size_t OnData(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // Returning less than given makes libcurl end the transfer.
  t->write_error = t->landing->Write(data, size * n);
  return t->write_error ? 0 : size * n;
}

// Notes which command went out, by its name alone: the PASS line's
// argument is never looked at, let alone kept.
void Sent(Transfer* t, std::string_view line) {
  auto starts = [line](std::string_view word) { return line.substr(0, word.size()) == word; };
  if (starts("AUTH ")) t->auth_asked = true;
  if (starts("PASS ")) t->password_sent = true;
}

int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (type == CURLINFO_HEADER_OUT) {
    Sent(t, std::string_view(data, size));
    return 0;
  }
  if (type != CURLINFO_HEADER_IN) return 0;
  std::string_view line(data, size);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  size_t end = line.rfind('\n');
  if (end != std::string_view::npos) line.remove_prefix(end + 1);
  if (line.empty()) return 0;
  if (t->auth_asked && !t->tls && !t->password_sent && line.substr(0, 3) == "234") {
    t->tls = true;  // AUTH TLS granted: the login that follows is encrypted
  }
  // Looked at whole, before it is cut: no piece of an echo may be shown.
  t->last_reply_code = line[0];
  t->last_reply_withheld = HoldsPassword(line, *t->password);
  std::string& reply = t->last_reply;
  reply = t->last_reply_withheld ? "" : std::string(line);
  if (reply.size() > 200) reply.resize(200);
  reply = Escaped(reply, kServerReplySpelling);
  return 0;
}

// Every percent-encoded but the unreserved characters, so that the name
// reaches the server exactly as given, quotes included.
std::string EscapeName(const std::string& name) { return Escaped(name, kUrlNameSpelling); }

// A name from the environment, as it may be shown to the operator.
std::string Printable(const std::string& s) { return Escaped(s, kEnvironmentNameSpelling); }

// Trusts the certificates of VQRVFY_CA_FILE on top of the system's: libcurl
// takes only one CA file, so both go in as one block.
Error AddTrustedCertificates(Platform* platform, CURL* curl, std::string* block) {
  const std::string extra = platform->Environment("VQRVFY_CA_FILE");
  if (extra.empty()) return std::nullopt;
  IoResult r;
  std::string added;
  if (!ReadWholeFile(platform, extra, &added, &r)) {
    return "The certificate file " + Printable(extra) +
        " (VQRVFY_CA_FILE) could not be read: " +
        (r.code == IoCode::kNotRegular ? "not a regular file"
                                          : platform->ErrorText(r.error));
  }
#if LIBCURL_VERSION_NUM >= 0x075400
  char* system_file = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &system_file) == CURLE_OK &&
      system_file != nullptr) {
    ReadWholeFile(platform, system_file, block, &r);
  }
#endif
  *block += "\n";
  *block += added;
  curl_blob blob{block->data(), block->size(), CURL_BLOB_NOCOPY};
  CURLcode c = curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
  if (c != CURLE_OK) {
    return "The certificate file " + Printable(extra) +
           " (VQRVFY_CA_FILE) could not be used: " + curl_easy_strerror(c);
  }
  return std::nullopt;
}

std::string DescribeFailure(Platform* platform, CURLcode code, const char* detail,
                            const Transfer& t) {
  if (code == CURLE_WRITE_ERROR && t.write_error) return *t.write_error;
  if (code == CURLE_FILESIZE_EXCEEDED) return TableTooLargeText();
  std::string text = curl_easy_strerror(code);
  std::string d(detail);
  while (!d.empty() && (d.back() == '\n' || d.back() == '\r')) d.pop_back();
  if (code == CURLE_PEER_FAILED_VERIFICATION) {
    // The operator's way out is VQRVFY_CA_FILE; curl's own words do not say.
    const std::string extra = platform->Environment("VQRVFY_CA_FILE");
    text = "The server's TLS certificate could not be verified";
    if (!d.empty()) text += " (" + d + ")";
    if (!extra.empty()) {
      text += " with the system's certificates and those of VQRVFY_CA_FILE, " +
              Printable(extra) + ".";
    } else {
      text += ". To trust a private server, name a PEM file of its "
              "certificate in VQRVFY_CA_FILE.";
    }
  } else if (!d.empty()) {
    text = d.find(text) == std::string::npos ? text + ": " + d : d;
  }
  // An error reply says in the server's words what went wrong, unless it
  // repeated the password.
  if (t.last_reply_code == '4' || t.last_reply_code == '5') {
    text += t.last_reply_withheld ? std::string("\r\n") + kReplyWithheld
                                  : "\r\nServer reply: " + t.last_reply;
  }
  return text;
}

// The protocol, the login, TLS and the limits of one fetch.
void SetSessionOptions(CURL* c, const Session& s, const FtpLimits& limits) {
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
#else
  curl_easy_setopt(c, CURLOPT_PROTOCOLS, long(CURLPROTO_FTP | CURLPROTO_FTPS));
#endif
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // the host's signals are its own
  curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 1L);
  curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);  // passive: EPSV, then PASV
  if (!s.user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, s.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, s.password.c_str());
  }
  // AUTH TLS always comes first, so that a password never goes in the clear
  // to a server that could have encrypted it; only a server that refuses
  // AUTH gets plain FTP. Required, libcurl gives up before USER instead. A
  // server that takes AUTH but fails the handshake or the certificate check
  // ends the fetch: it never falls back.
  bool tls = s.target.scheme == FtpScheme::kFtps || s.require_tls;
  curl_easy_setopt(c, CURLOPT_USE_SSL,
                   long(tls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits.connect_timeout_ms);
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                   limits.reply_timeout_seconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.stall_seconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, limits.stall_bytes_per_second);
  // The whole fetch; libcurl's words name the time-out when it passes.
  curl_easy_setopt(c, CURLOPT_TIMEOUT, limits.deadline_seconds);
  // A size the server announces ends the fetch early; the landing counts
  // the bytes in any case.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE,
                   curl_off_t(kMaxFeinTableBytes));
}

Error FetchWithCurl(Platform* platform, const Session& s, const FtpLimits& limits,
                    const std::string& local, const std::string& remote, int32_t* login) {
  if (Error e = GlobalInit()) return e;
  std::string url = s.target.url + EscapeName(remote);
  // Everything the handle points at outlives it.
  char detail[CURL_ERROR_SIZE] = {};
  std::string ca_block;
  Landing landing(platform, local);
  Transfer t{&landing, &s.password, {}, {}};
  t.tls = s.target.scheme == FtpScheme::kFtps;  // ftps://: encrypted from the start
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(),
                                              curl_easy_cleanup);
  if (!curl) {
    return "The FTP client could not start a transfer.";
  }
  CURL* c = curl.get();
  if (Error e = AddTrustedCertificates(platform, c, &ca_block)) return e;
  if (Error e = landing.Open()) return e;

  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  SetSessionOptions(c, s, limits);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnData);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, OnDebug);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &t);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // feeds OnDebug; prints nothing

  CURLcode code = curl_easy_perform(c);
  *login = LoginBits(t);
  if (code != CURLE_OK) return DescribeFailure(platform, code, detail, t);
  return landing.Commit();
}

}  // namespace

Error FetchOverFtp(Platform* platform, const Session& s, const FtpLimits& limits,
                   const std::string& local, const std::string& remote, int32_t* login) {
  return FetchWithCurl(platform, s, limits, local, remote, login);
}

std::string LocalFolder(const std::string& folder) { return folder; }

}  // namespace vqrvfy
