// The session table and the client shell shared by both FTP transports.
#include "fein/ftp_sessions.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <mutex>
#endif

#include "common/chars/ascii.h"
#include "fein/ftp_client.h"
#include "fein/ftp_local.h"
#include "layout/digits.h"
#include "vqrvfy.h"

namespace vqrvfy {
namespace {

// Hosts may open and close sessions from threads of their own. The Windows
// build's compilers have no std::mutex (win32 thread model).
class TableLock {
 public:
#if defined(_WIN32)
  using Handle = SRWLOCK;
  explicit TableLock(Handle* h) : h_(h) { ::AcquireSRWLockExclusive(h_); }
  ~TableLock() { ::ReleaseSRWLockExclusive(h_); }
#else
  using Handle = std::mutex;
  explicit TableLock(Handle* h) : h_(h) { h_->lock(); }
  ~TableLock() { h_->unlock(); }
#endif
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

 private:
  Handle* h_;
};

class SessionTable {
 public:
  int32_t Open(FtpTarget target, const char* user, const char* password,
               uint32_t flags) {
    TableLock hold(&lock_);
    if (next_ == INT32_MAX) return -1;
    int32_t handle = next_++;
    Session& s = sessions_[handle];
    s.target = std::move(target);
    if (s.target.scheme != FtpScheme::kFile) {
      s.user = user ? user : "";
      if (!s.user.empty()) s.password = password ? password : "";
      s.require_tls = (flags & VQRVFY_FTP_REQUIRE_TLS) != 0;
    }
    return handle;
  }

  void Close(int32_t handle) {
    TableLock hold(&lock_);
    auto it = sessions_.find(handle);
    if (it == sessions_.end()) return;
    Wipe(&it->second.password);
    sessions_.erase(it);
  }

  // A copy of the session for one fetch; false when it is not open.
  bool Get(int32_t handle, Session* out) {
    TableLock hold(&lock_);
    auto it = sessions_.find(handle);
    if (it == sessions_.end()) return false;
    *out = it->second;
    return true;
  }

  // Keeps the description of the session's last failure ("" after success).
  bool SetError(int32_t handle, const std::string& text) {
    TableLock hold(&lock_);
    auto it = sessions_.find(handle);
    if (it == sessions_.end()) return false;
    it->second.last_error = text;
    return true;
  }

  std::string Describe(int32_t handle) {
    TableLock hold(&lock_);
    auto it = sessions_.find(handle);
    return it == sessions_.end() ? "" : DescribeTarget(it->second.target);
  }

  std::string Error(int32_t handle) {
    TableLock hold(&lock_);
    auto it = sessions_.find(handle);
    if (it == sessions_.end()) {
      return "FTP session " + std::to_string(handle) + " is not open.";
    }
    return it->second.last_error;
  }

  // -1 when the session is not open.
  int32_t Login(int32_t handle) {
    TableLock hold(&lock_);
    auto it = sessions_.find(handle);
    return it == sessions_.end() ? -1 : it->second.login;
  }
  void SetLogin(int32_t handle, int32_t login) {
    TableLock hold(&lock_);
    auto it = sessions_.find(handle);
    if (it != sessions_.end()) it->second.login = login;
  }

  FtpLimits limits() {
    TableLock hold(&lock_);
    return limits_;
  }
  void set_limits(const FtpLimits& limits) {
    TableLock hold(&lock_);
    limits_ = limits;
  }

 private:
#if defined(_WIN32)
  TableLock::Handle lock_ = SRWLOCK_INIT;
#else
  TableLock::Handle lock_;
#endif
  std::map<int32_t, Session> sessions_;
  int32_t next_ = 1;
  FtpLimits limits_;
};

SessionTable& Table() {
  // Never destroyed: a host may close sessions during its own exit.
  static SessionTable* table = new SessionTable;
  return *table;
}

class SessionFtpClient final : public FtpClient {
 public:
  int32_t PrepareSession(int32_t session, int32_t) override {
    Table().SetLogin(session, 0);
    return Table().SetError(session, "") ? 0 : -1;
  }

  int32_t FetchRemoteFile(int32_t session, const char* local_path,
                          const char* remote_name, int32_t, int32_t) override {
    Session s;
    if (!Table().Get(session, &s)) return -1;
    Error error;
    if (local_path == nullptr || *local_path == '\0' ||
        remote_name == nullptr || *remote_name == '\0') {
      error = "No local path or remote name was given.";
    } else if (s.target.scheme == FtpScheme::kFile) {
      error = CopyFromFolder(Platform::Default(), LocalFolder(s.target.folder),
                             local_path, remote_name);
    } else {
      FtpLimits limits = Table().limits();
      limits.deadline_seconds =
          DeadlineFromEnvironment(Platform::Default()->Environment("VQRVFY_FTP_DEADLINE_S"));
      int32_t login = 0;
      error = FetchOverFtp(Platform::Default(), s, limits, local_path, remote_name, &login);
      Table().SetLogin(session, login);
    }
    // The transport's words as they are: a server reply that held the
    // password never reached them (HoldsPassword).
    Table().SetError(session, error ? *error : "");
    Wipe(&s.password);
    return error ? -1 : 0;
  }

  std::string DescribeServer(int32_t session) override {
    return Table().Describe(session);
  }

  int32_t ReadLastError(int32_t session, char* buf, int32_t size) override {
    if (buf == nullptr || size <= 0) return -1;
    std::string text = Table().Error(session);
    size_t n = text.size() < size_t(size) ? text.size() : size_t(size) - 1;
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return 0;
  }
};

}  // namespace

FtpClient* DefaultFtpClient() {
  static SessionFtpClient* client = new SessionFtpClient;
  return client;
}

int32_t OpenSession(const char* url, const char* user, const char* password,
                    uint32_t flags) {
  // Checked here, for every scheme and both transports: a CR LF in the user
  // or password would let the caller's text run as commands of its own.
  if ((user && HasControlCharacter(user)) ||
      (password && HasControlCharacter(password))) {
    return -1;
  }
  FtpTarget target;
  if (!ParseFtpUrl(url ? url : "", &target)) return -1;
  return Table().Open(std::move(target), user, password, flags);
}

void CloseSession(int32_t session) { Table().Close(session); }

int32_t SessionLogin(int32_t session) { return Table().Login(session); }

long DeadlineFromEnvironment(const std::string& value) {
  uint64_t seconds = 0;
  // Five digits hold every value allowed and cannot wrap.
  if (value.empty() || value.size() > 5 || !ParseDigits(value, &seconds)) {
    return kDefaultDeadlineSeconds;
  }
  return seconds >= 1 && seconds <= uint64_t(kMaxDeadlineSeconds) ? long(seconds)
                                                                   : kDefaultDeadlineSeconds;
}

void SetFtpLimits(const FtpLimits& limits) { Table().set_limits(limits); }
FtpLimits GetFtpLimits() { return Table().limits(); }

}  // namespace vqrvfy
