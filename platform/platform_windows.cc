// Windows implementation of the platform layer. Narrow (ANSI) calls
// throughout: paths are the host's single-byte text. Files are opened
// through CreateFileA, so every byte is read and written as it is (no text
// mode: CR LF and 0x1A pass through untouched).
#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace vqrvfy {
namespace {

constexpr DWORD kDirectoryBuffer = 260;  // what GetCurrentDirectoryA is given

IoResult WindowsError(DWORD error) {
  IoCode code = IoCode::kOther;
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    code = IoCode::kNotFound;
  }
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) {
    code = IoCode::kNoSpace;
  }
  if (error == ERROR_LOCK_VIOLATION) code = IoCode::kBusy;
  return {code, int(error)};
}

// Names need not be secret here: CREATE_NEW never opens an existing name,
// so a guessed name only costs another try.
std::string UniqueSuffix() {
  static unsigned counter = 0;
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  unsigned long long v = (unsigned long long)now.QuadPart * 2654435761u ^
                         ((unsigned long long)::GetCurrentProcessId() << 20) ^
                         ++counter;
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out(6, '0');
  for (char& c : out) {
    c = kChars[v % (sizeof kChars - 1)];
    v /= sizeof kChars - 1;
  }
  return out;
}

IoResult LastError() { return WindowsError(::GetLastError()); }

// The file itself: volume serial and file index.
std::string IdentityText(const BY_HANDLE_FILE_INFORMATION& info) {
  return std::to_string(info.dwVolumeSerialNumber) + ":" +
         std::to_string(info.nFileIndexHigh) + ":" + std::to_string(info.nFileIndexLow);
}

// Volume serial and file index of the file at `path` (of a link itself
// unless follow_link); "" when it cannot be opened to ask.
std::string IdentityOf(const std::string& path, bool follow_link) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_link ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE h = ::CreateFileA(path.c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "";
  BY_HANDLE_FILE_INFORMATION info;
  bool known = ::GetFileInformationByHandle(h, &info) != 0;
  ::CloseHandle(h);
  return known ? IdentityText(info) : "";
}

class WindowsReadableFile final : public ReadableFile {
 public:
  explicit WindowsReadableFile(HANDLE h) : h_(h) {}
  ~WindowsReadableFile() override { ::CloseHandle(h_); }

  IoResult Read(char* buf, size_t n, size_t* got) override {
    DWORD want = n > 0x40000000 ? 0x40000000 : DWORD(n);
    DWORD read = 0;
    if (!::ReadFile(h_, buf, want, &read, nullptr)) {
      *got = 0;
      return LastError();
    }
    *got = read;
    return IoResult::Ok();
  }

 private:
  HANDLE h_;
};

class WindowsWritableFile final : public WritableFile {
 public:
  explicit WindowsWritableFile(HANDLE h) : h_(h) {}
  ~WindowsWritableFile() override {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
  }

  IoResult Write(const char* data, size_t n) override {
    while (n > 0) {
      DWORD chunk = n > 0x40000000 ? 0x40000000 : DWORD(n);
      DWORD written = 0;
      if (!::WriteFile(h_, data, chunk, &written, nullptr)) return LastError();
      data += written;
      n -= written;
    }
    return IoResult::Ok();
  }

  IoResult Sync() override {
    // Devices such as NUL cannot be flushed; that is not a failure of the
    // data already written.
    if (!::FlushFileBuffers(h_)) {
      DWORD error = ::GetLastError();
      if (error != ERROR_INVALID_HANDLE && error != ERROR_INVALID_FUNCTION) {
        return WindowsError(error);
      }
    }
    return IoResult::Ok();
  }

  IoResult Close() override {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(h)) return LastError();
    return IoResult::Ok();
  }

  // A new file inherits the folder's access rights, as the replaced one did.
  IoResult CopyAttributes(const FileInfo&) override { return IoResult::Ok(); }

 private:
  HANDLE h_;
};

class WindowsLockFile final : public LockFile {
 public:
  WindowsLockFile(HANDLE h, const BY_HANDLE_FILE_INFORMATION& info)
      : h_(h), info_(info) {}
  // Unlocked before it is closed: Windows frees a lock left at close only
  // when it gets round to it, and a duplicate of the handle (one a child
  // inherited, say) would keep it until then.
  ~WindowsLockFile() override {
    if (locked_) {
      OVERLAPPED at = {};
      ::UnlockFileEx(h_, 0, 1, 0, &at);
    }
    ::CloseHandle(h_);
  }

  IoResult TryLock() override {
    if (locked_) return IoResult::Ok();  // as flock, the same open may take it again
    OVERLAPPED at = {};
    if (!::LockFileEx(h_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                      0, 1, 0, &at)) {
      DWORD error = ::GetLastError();
      return WindowsError(error == ERROR_IO_PENDING ? ERROR_LOCK_VIOLATION : error);
    }
    locked_ = true;
    return IoResult::Ok();
  }

  std::string Identity() const override { return IdentityText(info_); }

 private:
  HANDLE h_;
  BY_HANDLE_FILE_INFORMATION info_;
  bool locked_ = false;
};

class WindowsPlatform final : public Platform {
 public:
  Date Today() override {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay};
  }

  bool CurrentDirectory(std::string* dir) override {
    char buf[kDirectoryBuffer];
    DWORD n = ::GetCurrentDirectoryA(kDirectoryBuffer, buf);
    if (n == 0) return false;
    if (n < kDirectoryBuffer) {
      dir->assign(buf, n);
      return true;
    }
    // Longer than the buffer: fetched whole only so that the refusal can
    // say how long it is.
    std::string longer(n, '\0');
    DWORD m = ::GetCurrentDirectoryA(n, longer.data());
    if (m == 0 || m >= n) return false;
    longer.resize(m);
    *dir = longer;
    return true;
  }

  bool CreateDir(const std::string& path) override {
    return ::CreateDirectoryA(path.c_str(), nullptr) != 0;
  }

  bool FindFirst(const std::string& pattern) override {
    WIN32_FIND_DATAA entry;
    HANDLE h = ::FindFirstFileA(pattern.c_str(), &entry);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::FindClose(h);
    return true;
  }

  void SleepMillis(uint32_t ms) override { ::Sleep(ms); }

  IoResult OpenForRead(const std::string& path,
                       std::unique_ptr<ReadableFile>* file) override {
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD error = ::GetLastError();
      // Opening a folder fails with "access denied"; say what it is.
      DWORD attributes = ::GetFileAttributesA(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return {IoCode::kNotRegular, int(ERROR_DIRECTORY)};
      }
      return WindowsError(error);
    }
    // Only files on disk are records: not NUL, CON, pipes or the like.
    if (::GetFileType(h) != FILE_TYPE_DISK) {
      ::CloseHandle(h);
      return {IoCode::kNotRegular, int(ERROR_BAD_FILE_TYPE)};
    }
    file->reset(new WindowsReadableFile(h));
    return IoResult::Ok();
  }

  IoResult CreateTemporary(const std::string& prefix, uint32_t,
                           std::string* path,
                           std::unique_ptr<WritableFile>* file) override {
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = prefix + UniqueSuffix();
      // Shared for deletion: a console handler ending the process can
      // remove it while it is open (RemoveNameNow).
      HANDLE h = ::CreateFileA(name.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                               nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        DWORD error = ::GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
        return WindowsError(error);
      }
      *path = name;
      file->reset(new WindowsWritableFile(h));
      return IoResult::Ok();
    }
    return WindowsError(ERROR_FILE_EXISTS);
  }

  IoResult OpenInPlace(const std::string& path,
                       std::unique_ptr<WritableFile>* file) override {
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                             nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    if (::GetFileType(h) != FILE_TYPE_DISK) {
      ::CloseHandle(h);
      return {IoCode::kNotRegular, int(ERROR_BAD_FILE_TYPE)};
    }
    file->reset(new WindowsWritableFile(h));
    return IoResult::Ok();
  }

  IoResult Rename(const std::string& from, const std::string& to) override {
    if (!::MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return LastError();
    }
    return IoResult::Ok();
  }

  IoResult Remove(const std::string& path) override {
    if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      return LastError();
    }
    // A link is removed, never its target: DeleteFile follows a Unix link
    // under Wine. So a new empty file of ours first takes over the name (a
    // rename replaces a link itself), and that file is deleted.
    std::string taker;
    std::unique_ptr<WritableFile> file;
    if (CreateTemporary(path + ".tmp-", 0, &taker, &file).ok()) {
      file->Close();
      file.reset();
      if (!::MoveFileExA(taker.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ::DeleteFileA(taker.c_str());
      }
    }
    if (!::DeleteFileA(path.c_str())) return LastError();
    return IoResult::Ok();
  }

  IoResult Inspect(const std::string& path, bool follow_link,
                   FileInfo* info) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
      return LastError();
    }
    *info = FileInfo{};
    info->link = !follow_link && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    info->folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info->regular = !info->folder && !info->link;
    info->size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info->identity = IdentityOf(path, follow_link);
    return IoResult::Ok();
  }

  IoResult ResolveLink(const std::string& path, std::string* target) override {
    HANDLE h = ::CreateFileA(path.c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    char buf[MAX_PATH + 8];
    DWORD n = ::GetFinalPathNameByHandleA(h, buf, sizeof buf, FILE_NAME_NORMALIZED);
    DWORD error = ::GetLastError();
    ::CloseHandle(h);
    if (n == 0 || n >= sizeof buf) return WindowsError(n ? ERROR_FILENAME_EXCED_RANGE : error);
    std::string resolved(buf, n);
    if (resolved.rfind("\\\\?\\", 0) == 0) resolved.erase(0, 4);
    *target = resolved;
    return IoResult::Ok();
  }

  IoResult ListFolder(const std::string& dir,
                      std::vector<std::string>* names) override {
    WIN32_FIND_DATAA entry;
    HANDLE h = ::FindFirstFileA((dir + "\\*").c_str(), &entry);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    names->clear();
    do {
      std::string name = entry.cFileName;
      if (name != "." && name != "..") names->push_back(name);
    } while (::FindNextFileA(h, &entry));
    ::FindClose(h);
    return IoResult::Ok();
  }

  IoResult OpenLockFile(const std::string& path,
                        std::unique_ptr<LockFile>* lock) override {
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(h) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
      ::CloseHandle(h);
      return {IoCode::kNotRegular, int(ERROR_BAD_FILE_TYPE)};
    }
    lock->reset(new WindowsLockFile(h, info));
    return IoResult::Ok();
  }

  char PathSeparator() const override { return '\\'; }
  bool UppercaseDirectory() const override { return true; }
};

}  // namespace

bool RemoveNameNow(const char* path) { return ::DeleteFileA(path) != 0; }

Platform* Platform::Default() {
  static WindowsPlatform* instance = new WindowsPlatform;
  return instance;
}

std::string OsErrorText(int error) {
  char* text = nullptr;
  DWORD n = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, DWORD(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out = n && text ? std::string(text, n) : std::string();
  if (text) ::LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' ||
                          out.back() == ' ' || out.back() == '.')) {
    out.pop_back();
  }
  if (out.empty()) out = "Windows error " + std::to_string(error);
  return out;
}

std::string Platform::Environment(const char* name) {
  if (name == nullptr) return "";
  char small[256];
  DWORD n = ::GetEnvironmentVariableA(name, small, sizeof small);
  if (n == 0) return "";
  if (n < sizeof small) return std::string(small, n);
  std::string value(n, '\0');
  DWORD m = ::GetEnvironmentVariableA(name, value.data(), n);
  value.resize(m < n ? m : 0);
  return value;
}

std::string EnvironmentValue(const char* name) {
  return Platform::Default()->Environment(name);
}

}  // namespace vqrvfy
