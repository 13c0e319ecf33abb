// The fetch from an FTP server on WinINet (the Windows build's transport).
// Only a session-table index reaches FtpSession: WinINet's own handles are
// pointers and do not fit it.
//
// A fetch opens its own WinINet connection, logs in, changes into the URL's
// folders one at a time and fetches the file in ASCII mode over a passive
// data connection; the connection is closed again before the fetch returns.
//
// WinINet has no FTP over TLS (neither AUTH TLS nor implicit TLS). An
// ftps:// session, or an ftp:// session opened with VQRVFY_FTP_REQUIRE_TLS,
// opens as usual, and every fetch on it fails before anything is sent,
// saying that this build cannot use TLS. The limits of ftp_limits.h map to
// WinINet's connect and receive timeouts; a receive timeout covers both a
// silent server and a stalled transfer; the deadline of the whole fetch is
// a timer that closes the connection's root handle.
#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <cstring>
#include <string>

#include "fein/ftp_sessions.h"
#include "common/chars/spellings.h"
#include "fein/ftp_limits.h"
#include "fein/ftp_local.h"
#include "fein/ftp_url.h"
#include "platform/platform.h"
#include "vqrvfy.h"

namespace vqrvfy {
namespace {

// WinINet's description of one of its error codes. wininet.dll carries the
// texts of its own codes (12000 and up); where it has none, a short one of
// ours for the codes a fetch meets most.
std::string WinInetText(DWORD code) {
  char* text = nullptr;
  DWORD n = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
          FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      ::GetModuleHandleA("wininet.dll"), code, 0,
      reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out = n && text ? std::string(text, n) : std::string();
  if (text) ::LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' ||
                          out.back() == ' ' || out.back() == '.')) {
    out.pop_back();
  }
  if (out.empty()) {
    switch (code) {
      case ERROR_INTERNET_TIMEOUT: out = "The server did not answer in time"; break;
      case ERROR_INTERNET_NAME_NOT_RESOLVED: out = "The server name could not be resolved"; break;
      case ERROR_INTERNET_CANNOT_CONNECT: out = "The connection to the server failed"; break;
      case ERROR_INTERNET_CONNECTION_ABORTED:
      case ERROR_INTERNET_CONNECTION_RESET: out = "The server closed the connection"; break;
      case ERROR_INTERNET_LOGIN_FAILURE:
      case ERROR_INTERNET_INCORRECT_PASSWORD:
      case ERROR_INTERNET_INCORRECT_USER_NAME: out = "The login was refused"; break;
      case ERROR_INTERNET_EXTENDED_ERROR: out = "The server refused the request"; break;
      default: out = OsErrorText(int(code));
    }
  }
  return out + " (error " + std::to_string(code) + ")";
}

// The server's last reply on this thread's connection, its last line only,
// without control characters (a NUL would cut the operator's message); a
// reply that held the password is withheld whole (HoldsPassword), looked at
// before it is cut so that no piece of it is shown.
struct Reply {
  std::string text;
  bool withheld = false;
};

Reply ServerReply(const std::string& password) {
  DWORD error = 0, size = 0;
  ::InternetGetLastResponseInfoA(&error, nullptr, &size);
  if (size == 0) return {};
  std::string text(size + 1, '\0');
  DWORD got = size + 1;
  if (!::InternetGetLastResponseInfoA(&error, text.data(), &got)) return {};
  text.resize(got < text.size() ? got : text.size());
  text.resize(std::strlen(text.c_str()));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  size_t end = text.find_last_of("\r\n");
  if (end != std::string::npos) text.erase(0, end + 1);
  Reply reply;
  reply.withheld = HoldsPassword(text, password);
  if (reply.withheld) {
    reply.text = text.substr(0, 1);  // the reply's class alone
    return reply;
  }
  if (text.size() > 200) text.resize(200);
  reply.text = Escaped(text, kServerReplySpelling);
  return reply;
}

// What went wrong, from the code GetLastError() gave right after the failed
// call, and the server's own words when it answered with an error reply.
std::string Describe(const std::string& doing, DWORD code,
                     const std::string& password) {
  std::string text = doing + ": " + WinInetText(code);
  Reply reply = ServerReply(password);
  if (!reply.text.empty() && (reply.text[0] == '4' || reply.text[0] == '5')) {
    text += reply.withheld ? std::string("\r\n") + kReplyWithheld
                           : "\r\nServer reply: " + reply.text;
  }
  return text;
}

// The deadline of a whole fetch: a timer of the process's timer queue
// closes the root handle when it passes, which makes the blocking WinINet
// call under way fail at once (closing a root handle closes its children).
class Deadline {
 public:
  Deadline(HINTERNET root, long seconds) : root_(root) {
    ::CreateTimerQueueTimer(&timer_, nullptr, &Deadline::Pass, this,
                            DWORD(seconds) * 1000, 0, WT_EXECUTEONLYONCE);
  }
  ~Deadline() { Stop(); }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  // Cancels the timer, waiting for one that is running to finish; after
  // it, passed() no longer changes.
  void Stop() {
    if (timer_ != nullptr) ::DeleteTimerQueueTimer(nullptr, timer_, INVALID_HANDLE_VALUE);
    timer_ = nullptr;
  }
  bool passed() const { return passed_.load(); }

 private:
  static VOID CALLBACK Pass(PVOID self, BOOLEAN) {
    auto* d = static_cast<Deadline*>(self);
    d->passed_.store(true);
    ::InternetCloseHandle(d->root_);
  }
  HINTERNET root_;
  HANDLE timer_ = nullptr;
  std::atomic<bool> passed_{false};
};

// A WinINet handle, closed at the end unless the deadline closed it
// already (with the root); the deadline is stopped before that is asked.
class InternetHandle {
 public:
  InternetHandle(HINTERNET h, Deadline* deadline) : h_(h), deadline_(deadline) {}
  ~InternetHandle() {
    if (deadline_ != nullptr) deadline_->Stop();
    bool closed = deadline_ != nullptr && deadline_->passed();
    if (h_ != nullptr && !closed) ::InternetCloseHandle(h_);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET get() const { return h_; }

 private:
  HINTERNET h_;
  Deadline* deadline_;
};

void SetTimeout(HINTERNET h, DWORD option, long ms) {
  DWORD value = ms > 0 ? DWORD(ms) : 0;
  ::InternetSetOptionA(h, option, &value, sizeof value);
}

void SetTimeouts(HINTERNET h, const FtpLimits& limits) {
  long receive_seconds = limits.reply_timeout_seconds > limits.stall_seconds
                             ? limits.reply_timeout_seconds
                             : limits.stall_seconds;
  SetTimeout(h, INTERNET_OPTION_CONNECT_TIMEOUT, limits.connect_timeout_ms);
  SetTimeout(h, INTERNET_OPTION_RECEIVE_TIMEOUT, receive_seconds * 1000);
  SetTimeout(h, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, receive_seconds * 1000);
  SetTimeout(h, INTERNET_OPTION_SEND_TIMEOUT, limits.reply_timeout_seconds * 1000);
}

// The URL's folders, one change each, from where the login lands.
Error ChangeToFolder(HINTERNET ftp, const Session& s, const std::string& server) {
  size_t at = 1;
  while (at < s.target.path.size()) {
    size_t end = s.target.path.find('/', at);
    std::string folder = s.target.path.substr(at, end - at);
    at = end + 1;
    if (folder.empty()) continue;
    if (!::FtpSetCurrentDirectoryA(ftp, folder.c_str())) {
      return Describe("Could not change to the folder " + folder + " on " + server,
                      ::GetLastError(), s.password);
    }
  }
  return std::nullopt;
}

// Copies the remote file into the landing; `what` names the fetch in a
// failure. The landing refuses more than kMaxFeinTableBytes, and the
// transfer stops.
Error ReadInto(HINTERNET file, Landing* landing, const std::string& what,
               const Session& s) {
  char buf[65536];
  for (;;) {
    DWORD got = 0;
    if (!::InternetReadFile(file, buf, sizeof buf, &got)) {
      return Describe(what, ::GetLastError(), s.password);
    }
    if (got == 0) return std::nullopt;
    if (Error e = landing->Write(buf, got)) return e;
  }
}

// WinINet speaks no TLS: such a session is refused before anything is sent.
std::string NoTlsHere(const Session& s) {
  return std::string("This Windows build's FTP client (WinINet) cannot use TLS, which ") +
         (s.target.scheme == FtpScheme::kFtps
              ? "ftps:// sessions need"
              : "this session requires (VQRVFY_FTP_REQUIRE_TLS)") +
         ". Nothing was sent to the server.";
}

// The fetch under a root handle that the deadline may close at any time.
Error FetchUnder(HINTERNET internet, Deadline* deadline, Platform* platform,
                 const Session& s, const FtpLimits& limits, const std::string& local,
                 const std::string& remote, int32_t* login) {
  SetTimeouts(internet, limits);
  INTERNET_PORT port = s.target.port > 0 ? INTERNET_PORT(s.target.port)
                                         : INTERNET_DEFAULT_FTP_PORT;
  std::string server = s.target.host + ":" + std::to_string(port);
  // No user: WinINet logs in as anonymous.
  const char* user = s.user.empty() ? nullptr : s.user.c_str();
  const char* password = s.user.empty() ? nullptr : s.password.c_str();
  InternetHandle ftp(::InternetConnectA(internet, s.target.host.c_str(), port, user,
                                        password, INTERNET_SERVICE_FTP,
                                        INTERNET_FLAG_PASSIVE, 0),
                     deadline);
  DWORD connect_error = ftp.get() == nullptr ? ::GetLastError() : 0;
  // No TLS here: a password that reached the server went in the clear.
  bool logged_in = ftp.get() != nullptr || connect_error == ERROR_INTERNET_LOGIN_FAILURE ||
                   connect_error == ERROR_INTERNET_INCORRECT_PASSWORD ||
                   connect_error == ERROR_INTERNET_EXTENDED_ERROR;
  if (logged_in && password != nullptr && *password != '\0') {
    *login = VQRVFY_FTP_LOGIN_PASSWORD_IN_CLEAR;
  }
  if (ftp.get() == nullptr) {
    return Describe("Could not connect to " + server + " and log in", connect_error,
                    s.password);
  }
  if (Error e = ChangeToFolder(ftp.get(), s, server)) return e;
  // Read through our own landing, not FtpGetFile: the file is then created
  // by us, exclusively, and never opened under a name someone planted.
  Landing landing(platform, local);
  if (Error e = landing.Open()) return e;
  const std::string what = "Could not fetch " + remote + " from " + server;
  InternetHandle file(::FtpOpenFileA(ftp.get(), remote.c_str(), GENERIC_READ,
                                     FTP_TRANSFER_TYPE_ASCII | INTERNET_FLAG_RELOAD, 0),
                      deadline);
  if (file.get() == nullptr) return Describe(what, ::GetLastError(), s.password);
  if (Error e = ReadInto(file.get(), &landing, what, s)) return e;
  return landing.Commit();
}

Error FetchWithWinInet(Platform* platform, const Session& s, const FtpLimits& limits,
                       const std::string& local, const std::string& remote,
                       int32_t* login) {
  if (s.target.scheme == FtpScheme::kFtps || s.require_tls) return NoTlsHere(s);
  HINTERNET internet =
      ::InternetOpenA("vqrvfy", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  if (internet == nullptr) {
    return Describe("The FTP client could not start", ::GetLastError(), s.password);
  }
  Error error;
  bool passed = false;
  {
    Deadline deadline(internet, limits.deadline_seconds);
    error = FetchUnder(internet, &deadline, platform, s, limits, local, remote, login);
    deadline.Stop();
    passed = deadline.passed();
  }
  if (passed) {
    return "Operation timed out: the fetch did not end within " +
           std::to_string(limits.deadline_seconds) +
           " seconds (VQRVFY_FTP_DEADLINE_S), and was stopped.";
  }
  ::InternetCloseHandle(internet);
  return error;
}

// file:///C:/dir/ gives the folder C:/dir/; Windows' own separator reads
// better in messages.
std::string WindowsFolder(std::string folder) {
  for (char& c : folder) {
    if (c == '/') c = '\\';
  }
  return folder;
}

}  // namespace

Error FetchOverFtp(Platform* platform, const Session& s, const FtpLimits& limits,
                   const std::string& local, const std::string& remote, int32_t* login) {
  return FetchWithWinInet(platform, s, limits, local, remote, login);
}

std::string LocalFolder(const std::string& folder) { return WindowsFolder(folder); }

}  // namespace vqrvfy
