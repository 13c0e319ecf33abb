// A Windows host for vqrvfy.dll, as a desktop application drives it:
// LoadLibrary, GetProcAddress, the three raw blocks, a real current folder,
// sessions from FtpOpenSession, settings through SetEnvironmentVariable.
//
//   windows_host scenarios SERVED_FOLDER FTP_URL FTP_USER
//       Runs every scenario below with the record display, each in a fresh
//       folder below the current one, and prints "ok NAME" or
//       "FAIL NAME: why" per scenario and "N passed, N failed" at the end.
//       The server's password comes from VQRVFY_TEST_FTP_PASSWORD; the
//       TLS scenarios offer VQRVFY_TEST_TLS_PASSWORD, which the server must
//       never see. SERVED_FOLDER is the folder the FTP server serves.
//   windows_host progress-shot | error-shot
//       Runs one verification with the display the environment picks (the
//       dialogs, for screenshots): a transfer file whose FileSize promises
//       twice its records, so the bar stands half full through the pause,
//       or an empty transfer file, whose error dialog waits for the
//       operator.
// Exit status 0 when everything passed.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "layout/settings_record.h"
#include "tests/test_records.h"
#include "vqrvfy.h"

namespace {

using RunFn = void(VQRVFY_CALL*)(void*, void*, void*);
using GsFn = void(VQRVFY_CALL*)(void*, void*, void*, void*);
using GswinapiFn = void(VQRVFY_CALL*)(void*, void*, void*, void*, void*,
                                      void*, void*);
using OpenFn = int32_t(VQRVFY_CALL*)(const char*, const char*, const char*,
                                     uint32_t);
using CloseFn = void(VQRVFY_CALL*)(int32_t);
using HoldFn = int32_t(VQRVFY_CALL*)();
using ReleaseFn = void(VQRVFY_CALL*)();
using SetHandlerFn = void(VQRVFY_CALL*)(VqrvfyDialogHandler, void*);
using VersionFn = const char*(VQRVFY_CALL*)();
using LastFailureFn = int32_t(VQRVFY_CALL*)(VqrvfyFailure*);

struct Library {
  HMODULE module = nullptr;
  RunFn run = nullptr;
  OpenFn open = nullptr;
  CloseFn close = nullptr;
  HoldFn hold = nullptr;
  ReleaseFn release = nullptr;
  SetHandlerFn set_handler = nullptr;
  VersionFn version = nullptr;
  LastFailureFn last_failure = nullptr;
  std::string missing;  // exports not found
};

template <typename Fn>
Fn Entry(HMODULE module, const char* name, std::string* missing) {
  FARPROC proc = ::GetProcAddress(module, name);
  if (proc == nullptr) *missing += std::string(" ") + name;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(proc));
}

// vqrvfy.dll from the folder of this program.
Library Load() {
  Library lib;
  char path[MAX_PATH];
  DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dll(path, n);
  dll = dll.substr(0, dll.find_last_of('\\') + 1) + "vqrvfy.dll";
  lib.module = ::LoadLibraryA(dll.c_str());
  if (lib.module == nullptr) {
    lib.missing = " the DLL itself (" + dll + ")";
    return lib;
  }
  lib.run = Entry<RunFn>(lib.module, "VQRVFY", &lib.missing);
  Entry<GsFn>(lib.module, "GS", &lib.missing);
  Entry<GswinapiFn>(lib.module, "GSWINAPI", &lib.missing);
  lib.open = Entry<OpenFn>(lib.module, "FtpOpenSession", &lib.missing);
  lib.close = Entry<CloseFn>(lib.module, "FtpCloseSession", &lib.missing);
  lib.hold = Entry<HoldFn>(lib.module, "VqrvfyHoldFolder", &lib.missing);
  lib.release = Entry<ReleaseFn>(lib.module, "VqrvfyReleaseFolder", &lib.missing);
  lib.set_handler =
      Entry<SetHandlerFn>(lib.module, "VqrvfySetDialogHandler", &lib.missing);
  lib.version = Entry<VersionFn>(lib.module, "VqrvfyVersion", &lib.missing);
  lib.last_failure = Entry<LastFailureFn>(lib.module, "VqrvfyLastFailure", &lib.missing);
  return lib;
}

// --- files, in binary: what is on disk, byte for byte.

std::string ReadAll(const std::string& path) {
  // The module may hold the file open for writing (the record display).
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out;
  char buf[4096];
  DWORD got = 0;
  while (::ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) {
    out.append(buf, got);
  }
  ::CloseHandle(h);
  return out;
}

bool WriteAll(const std::string& path, const std::string& bytes) {
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = ::WriteFile(h, bytes.data(), DWORD(bytes.size()), &written,
                        nullptr) &&
            written == bytes.size();
  ::CloseHandle(h);
  return ok;
}

bool Exists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& path) {
  DWORD a = ::GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string CurrentFolder() {
  char buf[MAX_PATH];
  DWORD n = ::GetCurrentDirectoryA(MAX_PATH, buf);
  return std::string(buf, n);
}

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return s;
}

// Shows control bytes, so that a difference is readable in the report.
std::string Visible(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// --- what the module reads and writes.

// The provider's settings: descriptions, FTP ID, header texts and code.
// Bytes that are not the module's hold CR LF, a lone LF and 0x1A, which a
// file opened in text mode would change or stop at.
std::string Settings() {
  namespace st = vqrvfy::settings;
  std::string s(st::kSize, '.');
  auto put = [&](size_t at, const std::string& v) { s.replace(at, v.size(), v); };
  vqrvfy::test::PutField(&s, st::FileTypeDescription(1), "TRANSFER FILE");
  vqrvfy::test::PutField(&s, st::FileTypeDescription(2), "RESULT FILE");
  put(200, "\r\n\n\x1A\r");
  vqrvfy::test::PutField(&s, st::kProviderFtpId, "PROV0001");
  vqrvfy::test::PutField(&s, st::kHeaderText1, "HEADER TEXT ONE");
  vqrvfy::test::PutField(&s, st::kHeaderText2, "HEADER TEXT TWO");
  vqrvfy::test::PutField(&s, st::kProviderFein, "000000000");
  vqrvfy::test::PutField(&s, st::kFeinSuffix, "00");
  vqrvfy::test::PutField(&s, st::kHeaderCode, "HCODE0001");
  put(2700, "\x1A\r\n");
  return s;
}

constexpr char kProviderFein[] = "123456789";
constexpr char kProviderSuffix[] = "07";

// The agency's FEIN table: FTP ID (0,8), FEIN (9,9), suffix (19,2).
std::string FeinTable(const char* line_end) {
  return std::string("OTHER001 111111111 01") + line_end +
         "PROV0001 " + kProviderFein + " " + kProviderSuffix + line_end +
         "PROV0002 222222222 02" + line_end;
}

constexpr char kRemoteTable[] = "'QDA.PZELKVQR.CLNC'";

// The shared builder's data record; record 2 also holds a byte that text
// mode would cut (0x1A), and a lone CR and a Latin-1 byte that must pass
// unchanged.
std::string DataRecord(int n) {
  std::string r = vqrvfy::test::TransferData(n);
  if (n == 2) {
    r[100] = '\x1A';
    r[150] = '\r';
    r[160] = '\xE9';
  }
  return r;
}

std::string TrailerRecord(uint64_t count) { return vqrvfy::test::TransferTrailer(count); }

// Three data records and a trailer counting four: no header, so the module
// inserts one and counts five.
std::vector<std::string> TransferRecords() {
  return {DataRecord(1), DataRecord(2), DataRecord(3),
          TrailerRecord(4)};
}

std::string Lines(const std::vector<std::string>& records) {
  std::string out;
  for (const std::string& r : records) out += r + "\r\n";
  return out;
}

// The upload file those records must give: the inserted header and the
// trailer stamped with the provider's identity and texts, each data record
// with its FEIN (231,9) and FTP ID (240,8), the trailer's count one higher
// for the inserted header.
std::string ExpectedUpload() {
  const std::string settings = Settings();
  namespace st = vqrvfy::settings;
  auto from = [&](vqrvfy::Field f) { return settings.substr(f.offset, f.width); };
  const vqrvfy::test::Provider p{kProviderFein,          kProviderSuffix,
                                 from(st::kProviderFtpId), from(st::kHeaderCode),
                                 from(st::kHeaderText1),   from(st::kHeaderText2)};
  std::vector<std::string> out{
      vqrvfy::test::Stamped(vqrvfy::test::TransferRecord('H', ' '), p)};
  for (int n = 1; n <= 3; ++n) out.push_back(vqrvfy::test::Stamped(DataRecord(n), p));
  out.push_back(vqrvfy::test::Stamped(TrailerRecord(5), p));
  return Lines(out);
}

// The three host blocks, filled with recognisable bytes.
struct Blocks {
  std::vector<unsigned char> tc, hs;
  std::vector<char> report;
  Blocks()
      : tc(VQRVFY_TRANSFER_CONTROL_SIZE, 0xEE),
        hs(VQRVFY_HOST_STATUS_SIZE, 'h'),
        report(VQRVFY_REPORT_TEXT_SIZE, 'r') {
    report[0] = '\0';
    tc[VQRVFY_TC_MODE] = '1';
    tc[VQRVFY_TC_FILE_TYPE] = '1';
    SetSession(0);
  }
  void SetText(size_t offset, size_t width, const std::string& text) {
    std::memset(tc.data() + offset, 0, width);
    std::memcpy(tc.data() + offset, text.data(),
                text.size() < width ? text.size() : width);
  }
  std::string Text(size_t offset, size_t width) const {
    std::string s(reinterpret_cast<const char*>(tc.data() + offset), width);
    return s.substr(0, s.find('\0'));
  }
  void SetSession(int32_t session) {
    uint32_t v = uint32_t(session);
    for (int i = 0; i < 4; ++i) tc[VQRVFY_TC_FTP_SESSION + i] = (v >> (8 * i)) & 0xFF;
  }
  char result() const { return char(tc[VQRVFY_TC_RESULT_CODE]); }
  int log_count() const {
    return tc[VQRVFY_TC_LOG_COUNT] | tc[VQRVFY_TC_LOG_COUNT + 1] << 8;
  }
  std::string log_entry(int n) const {
    return std::string(reinterpret_cast<const char*>(tc.data()) +
                           VQRVFY_TC_LOG_ENTRIES +
                           VQRVFY_LOG_ENTRY_SIZE * (n - 1),
                       VQRVFY_LOG_ENTRY_SIZE);
  }
  std::string report_text() const { return std::string(report.data()); }
};

// --- scenarios

struct Outcome {
  std::vector<std::string> failures;
  void Check(bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
  }
  void Same(const std::string& got, const std::string& want,
            const std::string& what) {
    if (got != want) {
      failures.push_back(what + "\n      got:  " + Visible(got) +
                         "\n      want: " + Visible(want));
    }
  }
};

class Host {
 public:
  Host(const Library& lib, std::string base) : lib_(lib), base_(std::move(base)) {}

  // A fresh folder below the base, made current; the record display
  // writes to gs.jsonl in it.
  void EnterFreshFolder(const std::string& name) {
    ::SetCurrentDirectoryA(base_.c_str());
    folder_ = base_ + "\\" + name;
    ::CreateDirectoryA(folder_.c_str(), nullptr);
    ::SetCurrentDirectoryA(folder_.c_str());
    record_ = folder_ + "\\gs.jsonl";
    ::SetEnvironmentVariableA("VQRVFY_DISPLAY", ("record:" + record_).c_str());
    ::SetEnvironmentVariableA("VQRVFY_PAUSE_MS", "0");
  }

  std::string Transcript() const {
    return Exists(record_) ? ReadAll(record_) : "";
  }

  // Writes settings and transfer file, runs the module on the session.
  void RunTransfer(Blocks* b, const std::string& transfer,
                   const char* file_size, int32_t session) {
    WriteAll("FTPQDA.CFG", Settings());
    WriteAll("in.dat", transfer);
    b->SetText(VQRVFY_TC_FOLDER, 100, CurrentFolder());
    b->SetText(VQRVFY_TC_FILE_NAME, 20, "in.dat");
    std::memcpy(b->tc.data() + VQRVFY_TC_FILE_SIZE, file_size, 8);
    b->SetSession(session);
    Run(b);
  }

  void Run(Blocks* b) {
    ::GetLocalTime(&before_);
    lib_.run(b->tc.data(), b->hs.data(), b->report.data());
    ::GetLocalTime(&after_);
  }

  // "MM/DD/YYYY" of the run, either side of midnight.
  bool IsRunDate(const std::string& date) const {
    for (const SYSTEMTIME* t : {&before_, &after_}) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%02u/%02u/%04u", t->wMonth, t->wDay,
                    t->wYear);
      if (date == buf) return true;
    }
    return false;
  }

  // Everything a run that ends with 'U' leaves, byte for byte.
  void CheckStagedUpload(const Blocks& b, const std::string& table_copy,
                         Outcome* o) {
    std::string upload_folder = Upper(CurrentFolder()) + "\\UPLOAD";
    o->Same(std::string(1, b.result()), "U", "result code");
    o->Same(b.Text(VQRVFY_TC_FOLDER, 100), upload_folder,
            "Folder: the upper-cased current folder and \\UPLOAD");
    o->Same(std::string(reinterpret_cast<const char*>(b.tc.data()) +
                            VQRVFY_TC_FILE_NAME, 20),
            std::string("ZELKIFTP.TRN\0       ", 20), "FileName");
    o->Same(ReadAll(upload_folder + "\\ZELKIFTP.TRN"), ExpectedUpload(),
            "the upload file");
    o->Same(ReadAll("FEINTBL.FLE"), table_copy, "the FEIN table file");
    std::string settings = Settings();
    settings.replace(2400, 9, kProviderFein);
    settings.replace(2409, 2, kProviderSuffix);
    o->Same(ReadAll("FTPQDA.CFG"), settings,
            "the settings file with the provider's FEIN");
    o->Same(std::string(1, char(b.hs[VQRVFY_HS_DOWNLOAD_FLAG])), "1",
            "DownloadFlag");
    o->Check(b.log_count() == 1,
             "LogCount is " + std::to_string(b.log_count()) + ", not 1");
    std::string entry = b.log_entry(1);
    o->Check(IsRunDate(entry.substr(0, 10)) && entry.substr(10) == " 000003",
             "log entry " + Visible(entry));
    std::string report = b.report_text();
    o->Check(report.size() > 12 && IsRunDate(report.substr(report.size() - 13, 10)) &&
                 report.substr(0, report.size() - 13) ==
                     "  (         3 data records submitted to QDA on " &&
                 report.substr(report.size() - 3) == ")\r\n",
             "summary line " + Visible(report));
    o->Same(Transcript(),
            "{\"panel\":\"TRANSDLG\",\"mode\":1,\"title\":\"File Verification\","
            "\"percent\":\"125\",\"progress\":\"Verifying record count and "
            "structure of TRANSFER FILE                  file.\",\"status\":"
            "\"Verifying: Processing record -          5\"}\n",
            "dialogs shown");
  }

  const Library& lib() const { return lib_; }

 private:
  const Library& lib_;
  std::string base_;
  std::string folder_;
  std::string record_;
  SYSTEMTIME before_{}, after_{};
};

constexpr char kFileSize[] = "00001000";  // 4 records of 248 + CR LF

std::string EnvValue(const char* name) {
  char buf[512];
  DWORD n = ::GetEnvironmentVariableA(name, buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

// The message of the one error dialog of a transcript; "" when it has
// another shape.
std::string ErrorMessageOf(const std::string& transcript) {
  const std::string head =
      "{\"panel\":\"FTPERROR\",\"mode\":0,\"title\":\"Error!\",\"message\":\"";
  if (transcript.compare(0, head.size(), head) != 0) return "";
  if (transcript.size() < head.size() + 3) return "";
  if (transcript.substr(transcript.size() - 3) != "\"}\n") return "";
  return transcript.substr(head.size(), transcript.size() - head.size() - 3);
}

struct Context {
  std::string served;  // the FTP server's folder, as this program sees it
  std::string url;
  std::string user;
  std::string password;
  std::string tls_password;
};

void OtherFileType(Host& h, const Context&, Outcome* o) {
  h.EnterFreshFolder("other-file-type");
  Blocks b;
  b.tc[VQRVFY_TC_FILE_TYPE] = '2';
  b.tc[VQRVFY_TC_LOG_COUNT] = 0x34;
  b.tc[VQRVFY_TC_LOG_COUNT + 1] = 0x12;
  std::strcpy(b.report.data(), "host's own text");
  Blocks before = b;
  h.Run(&b);
  before.tc[VQRVFY_TC_LOG_COUNT] = before.tc[VQRVFY_TC_LOG_COUNT + 1] = 0;
  before.tc[VQRVFY_TC_RESULT_CODE] = ' ';
  o->Check(b.tc == before.tc, "TransferControl changed beyond LogCount and ResultCode");
  o->Check(b.hs == before.hs, "HostStatus changed");
  o->Check(b.report == before.report, "ReportText changed");
  o->Check(IsFolder("UPLOAD"), "no UPLOAD folder");
  o->Same(h.Transcript(), "", "dialogs shown");
}

// A file:// session on a folder "tables" of the current folder that holds
// the FEIN table.
int32_t FolderSession(Host& h, Outcome* o, std::string* url_out = nullptr) {
  ::CreateDirectoryA("tables", nullptr);
  WriteAll(std::string("tables\\") + kRemoteTable, FeinTable("\r\n"));
  std::string url = "file:///" + CurrentFolder() + "\\tables\\";
  for (char& c : url) {
    if (c == '\\') c = '/';
  }
  int32_t session = h.lib().open(url.c_str(), nullptr, nullptr, 0);
  o->Check(session >= 1, "FtpOpenSession(" + url + ") gave " + std::to_string(session));
  if (url_out != nullptr) *url_out = url;
  return session;
}

void UploadFromFolderSession(Host& h, const Context&, Outcome* o) {
  h.EnterFreshFolder("upload-from-folder");
  int32_t session = FolderSession(h, o);
  Blocks b;
  h.RunTransfer(&b, Lines(TransferRecords()), kFileSize, session);
  h.CheckStagedUpload(b, FeinTable("\r\n"), o);
  h.lib().close(session);
}

void UploadFromFtpServer(Host& h, const Context& c, Outcome* o) {
  h.EnterFreshFolder("upload-from-ftp");
  // Lines end in LF on the server; in ASCII mode they arrive in CR LF.
  WriteAll(c.served + "\\" + kRemoteTable, FeinTable("\n"));
  int32_t session =
      h.lib().open(c.url.c_str(), c.user.c_str(), c.password.c_str(), 0);
  o->Check(session >= 1, "FtpOpenSession gave " + std::to_string(session));
  Blocks b;
  h.RunTransfer(&b, Lines(TransferRecords()), kFileSize, session);
  h.CheckStagedUpload(b, FeinTable("\r\n"), o);
  h.lib().close(session);
}

// Fetches that must fail, and the words the operator must read.
void FailedDownloads(Host& h, const Context& c, Outcome* o) {
  struct Case {
    const char* name;
    std::string url;
    std::string password;
    uint32_t flags;
    const char* says;  // in the library's text
  };
  std::string tls_url = "ftps://" + c.url.substr(6);
  const Case cases[] = {
      {"wrong-password", c.url, "not-" + c.password, 0, "530"},
      {"implicit-tls", tls_url, c.tls_password, 0, "cannot use TLS"},
      {"tls-required", c.url, c.tls_password, VQRVFY_FTP_REQUIRE_TLS,
       "cannot use TLS"},
      {"missing-table", "file:///C:/no/such/folder/", "", 0, "was not found"},
      // Nothing listens on port 1 of the loopback.
      {"server-down", "ftp://127.0.0.1:1/", c.password, 0, "127.0.0.1:1"},
  };
  WriteAll(c.served + "\\" + kRemoteTable, FeinTable("\n"));
  for (const Case& k : cases) {
    h.EnterFreshFolder(std::string("failed-") + k.name);
    int32_t session = h.lib().open(k.url.c_str(), c.user.c_str(),
                                   k.password.c_str(), k.flags);
    Blocks b;
    h.RunTransfer(&b, Lines(TransferRecords()), kFileSize, session);
    std::string message = ErrorMessageOf(h.Transcript());
    std::string head =
        "VERIFICATION ERROR: Provider FEIN Table could not be downloaded!"
        "\\r\\n\\r\\n";
    std::string tail = "\\r\\n\\r\\nTransfer cannot be completed!";
    std::string what = std::string(k.name) + ": ";
    o->Same(std::string(1, b.result()), "E", what + "result code");
    o->Check(message.compare(0, head.size(), head) == 0 &&
                 message.size() > head.size() + tail.size() &&
                 message.substr(message.size() - tail.size()) == tail,
             what + "the could-not-be-downloaded message expected, transcript " + Visible(h.Transcript()));
    o->Check(message.find(k.says) != std::string::npos,
             what + "the text does not say \"" + k.says + "\": " + Visible(message));
    o->Check(k.password.empty() || message.find(k.password) == std::string::npos,
             what + "the password is in the message");
    o->Same(std::string(1, char(b.hs[VQRVFY_HS_DOWNLOAD_FLAG])), "1",
            what + "DownloadFlag");
    h.lib().close(session);
  }
}

void EmptyTransferFile(Host& h, const Context&, Outcome* o) {
  h.EnterFreshFolder("empty-transfer-file");
  Blocks b;
  h.RunTransfer(&b, "", "00000000", 1);
  o->Same(std::string(1, b.result()), "E", "result code");
  o->Same(h.Transcript(),
          "{\"panel\":\"FTPERROR\",\"mode\":0,\"title\":\"Error!\",\"message\":"
          "\"VERIFICATION ERROR: EOF upon reading VQR Transfer file!\\r\\n\\r\\n"
          "Return Code: 10\"}\n",
          "dialogs shown");
  o->Check(!Exists("UPLOAD\\ZELKIFTP.TRN"), "an upload file was made");
  // The same failure as a value, laid out as the header says in this
  // compiler too; a missing file's status with Windows' own reason.
  VqrvfyFailure f{};
  f.size = sizeof f;
  int32_t n = h.lib().last_failure(&f);
  o->Same(std::to_string(n) + " " + std::to_string(f.file) + " " + f.status + " " +
              std::to_string(f.record) + " [" + f.reason + "] " + std::to_string(f.size),
          "7 1 10 1 [] 2324", "the last failure");
  o->Same(f.message,
          "VERIFICATION ERROR: EOF upon reading VQR Transfer file!\r\n\r\nReturn Code: 10",
          "the last failure's message");
  ::DeleteFileA("in.dat");
  h.Run(&b);
  f = VqrvfyFailure{};
  f.size = sizeof f;
  n = h.lib().last_failure(&f);
  o->Same(std::to_string(n) + " " + f.status, "6 35", "a missing file's last failure");
  o->Check(f.reason[0] != '\0', "a missing file's last failure gives no reason");
}

void UploadFolderBlocked(Host& h, const Context&, Outcome* o) {
  h.EnterFreshFolder("upload-folder-blocked");
  WriteAll("UPLOAD", "a plain file");
  Blocks b;
  b.tc[VQRVFY_TC_FILE_TYPE] = '2';
  h.Run(&b);
  o->Same(std::string(1, b.result()), "E", "result code");
  o->Same(h.Transcript(),
          "{\"panel\":\"FTPERROR\",\"mode\":0,\"title\":\"Error!\",\"message\":"
          "\"Upload Folder could not be created!\\r\\n\\n(Possible Network "
          "Rights issue...)\"}\n",
          "dialogs shown");
}

void SessionUrls(Host& h, const Context&, Outcome* o) {
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"ftp://127.0.0.1:21/", true},     {"ftp://host/dir/sub/", true},
      {"ftps://host:990/", true},        {"file:///C:/tables/", true},
      {"http://host/", false},           {"ftp://host", false},
      {"ftp://user:pw@host/", false},    {"file:///C:/tables", false},
      {"", false},
  };
  for (const Case& k : cases) {
    int32_t s = h.lib().open(k.url, "prov", "x", 0);
    o->Check((s >= 1) == k.opens,
             std::string("FtpOpenSession(\"") + k.url + "\") gave " + std::to_string(s));
    if (s >= 1) h.lib().close(s);
  }
  o->Check(h.lib().open(nullptr, nullptr, nullptr, 0) == -1,
           "FtpOpenSession(NULL) opened");
}


// run_wine_tests.sh plants links (Unix links, which Wine follows as files)
// at the names the module writes, all leading to ..\victim: each is
// replaced or removed, never written through.
void PlantedLinks(Host& h, const Context&, Outcome* o) {
  h.EnterFreshFolder("planted-links");
  const std::string victim = "not the runner's to change";
  const char* planted[] = {"UPLOAD\\ZELKIFTP.TRN", "FEINTBL.FLE", "FEINTBL.FLE.part",
                           "FTPQDA.CFG.tmp"};
  for (const char* name : planted) {
    o->Same(ReadAll(name), victim, std::string(name) + " is not a planted link");
  }
  int32_t session = FolderSession(h, o);
  Blocks b;
  h.RunTransfer(&b, Lines(TransferRecords()), kFileSize, session);
  h.CheckStagedUpload(b, FeinTable("\r\n"), o);
  h.lib().close(session);
  o->Same(ReadAll("..\\victim"), victim, "the file the links led to");
  o->Check(!Exists("FEINTBL.FLE.part") && !Exists("FTPQDA.CFG.tmp"),
           "leftover temporaries were not removed");
}

// The folder's lock: held by another open of VQRVFY.LCK (as another process
// would), a transfer run is refused at once; the host's own hold lets its
// runs go ahead and keeps others out.
void HeldFolder(Host& h, const Context&, Outcome* o) {
  h.EnterFreshFolder("held-folder");
  int32_t session = FolderSession(h, o);
  HANDLE other = ::CreateFileA("VQRVFY.LCK", GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  OVERLAPPED at = {};
  o->Check(other != INVALID_HANDLE_VALUE &&
               ::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                            0, 1, 0, &at),
           "could not lock VQRVFY.LCK from the host");
  Blocks b;
  h.RunTransfer(&b, Lines(TransferRecords()), kFileSize, session);
  o->Same(std::string(1, b.result()), "E", "result code while the folder is held");
  o->Same(ErrorMessageOf(h.Transcript()),
          "VERIFICATION ERROR: Another verification is running in this folder!"
          "\\r\\n\\r\\nTry again when it has finished.",
          "the refusal");
  o->Check(!Exists("UPLOAD\\ZELKIFTP.TRN"), "an upload file was made");
  ::CloseHandle(other);

  o->Check(h.lib().hold() == VQRVFY_HOLD_OK, "VqrvfyHoldFolder did not hold the folder");
  Blocks held;
  h.RunTransfer(&held, Lines(TransferRecords()), kFileSize, session);
  o->Same(std::string(1, held.result()), "U", "result code under the host's own hold");
  other = ::CreateFileA("VQRVFY.LCK", GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  OVERLAPPED at2 = {};
  o->Check(!::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                         0, &at2),
           "the host's hold did not keep another lock out");
  h.lib().release();
  OVERLAPPED at3 = {};
  o->Check(::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                        &at3),
           "VqrvfyReleaseFolder did not free the folder");
  ::CloseHandle(other);
  h.lib().close(session);
}

// A host that draws its own dialogs: each dialog as one line of its
// fields, "<null>" where the module gives none.
std::string FieldText(const char* s) { return s ? s : "<null>"; }

int32_t VQRVFY_CALL KeepDialog(const VqrvfyDialog* d, void* context) {
  auto* seen = static_cast<std::vector<std::string>*>(context);
  seen->push_back(std::to_string(d->size) + "|" + FieldText(d->panel) + "|" +
                  std::to_string(d->mode) + "|" + FieldText(d->title) + "|" +
                  FieldText(d->percent) + "|" + FieldText(d->progress) + "|" +
                  FieldText(d->status) + "|" + FieldText(d->message) + "\n");
  return 0;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l;
  return out;
}

// The handler gets the FETCH notice naming the folder session, then the
// refresh, then an error dialog, and the record display nothing; once
// unregistered, the record display is back.
void HostDialogs(Host& h, const Context&, Outcome* o) {
  h.EnterFreshFolder("host-dialogs");
  std::string url;
  int32_t session = FolderSession(h, o, &url);
  std::vector<std::string> seen;
  h.lib().set_handler(KeepDialog, &seen);
  Blocks b;
  h.RunTransfer(&b, Lines(TransferRecords()), kFileSize, session);
  o->Same(std::string(1, b.result()), "U", "result code");
  const std::string size = std::to_string(sizeof(VqrvfyDialog));
  o->Same(Joined(seen),
          size + "|FETCH|0|Fetching the FEIN table|<null>|<null>|<null>|" + url +
              "\n" + size +
              "|TRANSDLG|1|File Verification|125|Verifying record count and "
              "structure of TRANSFER FILE                  file.|Verifying: "
              "Processing record -          5|<null>\n",
          "the dialogs of a run ending in U");

  seen.clear();
  Blocks e;
  h.RunTransfer(&e, "", "00000000", session);
  o->Same(std::string(1, e.result()), "E", "result code of an empty file");
  const std::string message =
      "VERIFICATION ERROR: EOF upon reading VQR Transfer file!\r\n\r\nReturn Code: 10";
  o->Same(Joined(seen), size + "|FTPERROR|0|Error!|<null>|<null>|<null>|" + message + "\n",
          "the dialogs of an empty file");
  o->Same(h.Transcript(), "", "the record display while the handler is registered");

  h.lib().set_handler(nullptr, nullptr);
  seen.clear();
  Blocks again;
  h.RunTransfer(&again, "", "00000000", session);
  o->Check(seen.empty(), "the handler was called once unregistered");
  o->Same(ErrorMessageOf(h.Transcript()),
          "VERIFICATION ERROR: EOF upon reading VQR Transfer file!\\r\\n\\r\\n"
          "Return Code: 10",
          "the record display once unregistered");
  h.lib().close(session);

  const char* version = h.lib().version();
  o->Same(version ? version : "<null>", VQRVFY_EXPECTED_VERSION, "VqrvfyVersion()");
}

int RunScenarios(const Library& lib, const Context& c) {
  struct Scenario {
    const char* name;
    void (*run)(Host&, const Context&, Outcome*);
  };
  const Scenario scenarios[] = {
      {"file type other than 1", OtherFileType},
      {"upload file from a file:// folder session", UploadFromFolderSession},
      {"upload file from a loopback FTP server", UploadFromFtpServer},
      {"failed downloads", FailedDownloads},
      {"empty transfer file", EmptyTransferFile},
      {"upload folder blocked by a file", UploadFolderBlocked},
      {"session URLs", SessionUrls},
      {"links planted at the names written", PlantedLinks},
      {"a held folder", HeldFolder},
      {"a host's own dialogs", HostDialogs},
  };
  Host host(lib, CurrentFolder());
  int passed = 0, failed = 0;
  for (const Scenario& s : scenarios) {
    Outcome o;
    s.run(host, c, &o);
    if (o.failures.empty()) {
      std::printf("ok   %s\n", s.name);
      ++passed;
    } else {
      std::printf("FAIL %s\n", s.name);
      for (const std::string& f : o.failures) std::printf("     %s\n", f.c_str());
      ++failed;
    }
    std::fflush(stdout);
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

// One run with the display the environment picks, for the screenshots.
int RunForScreenshot(const Library& lib, bool progress) {
  Host host(lib, CurrentFolder());
  std::string base = CurrentFolder();
  ::CreateDirectoryA("shot", nullptr);
  ::SetCurrentDirectoryA("shot");
  Blocks b;
  if (progress) {
    ::CreateDirectoryA("tables", nullptr);
    WriteAll(std::string("tables\\") + kRemoteTable, FeinTable("\r\n"));
    std::string url = "file:///" + CurrentFolder() + "\\tables\\";
    for (char& c : url) {
      if (c == '\\') c = '/';
    }
    int32_t session = lib.open(url.c_str(), nullptr, nullptr, 0);
    // Twice the size: ten records expected, five counted.
    WriteAll("FTPQDA.CFG", Settings());
    WriteAll("in.dat", Lines(TransferRecords()));
    b.SetText(VQRVFY_TC_FOLDER, 100, CurrentFolder());
    b.SetText(VQRVFY_TC_FILE_NAME, 20, "in.dat");
    std::memcpy(b.tc.data() + VQRVFY_TC_FILE_SIZE, "00002500", 8);
    b.SetSession(session);
  } else {
    WriteAll("in.dat", "");
    b.SetText(VQRVFY_TC_FOLDER, 100, CurrentFolder());
    b.SetText(VQRVFY_TC_FILE_NAME, 20, "in.dat");
    std::memcpy(b.tc.data() + VQRVFY_TC_FILE_SIZE, "00000000", 8);
  }
  host.Run(&b);
  char want = progress ? 'U' : 'E';
  std::printf("%s: result code %c\n", progress ? "progress-shot" : "error-shot",
              b.result());
  return b.result() == want ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Library lib = Load();
  if (!lib.missing.empty()) {
    std::printf("FAIL vqrvfy.dll: missing%s\n0 passed, 1 failed\n", lib.missing.c_str());
    return 1;
  }
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "scenarios" && argc == 5) {
    Context c{argv[2], argv[3], argv[4], EnvValue("VQRVFY_TEST_FTP_PASSWORD"),
              EnvValue("VQRVFY_TEST_TLS_PASSWORD")};
    return RunScenarios(lib, c);
  }
  if (command == "progress-shot") return RunForScreenshot(lib, true);
  if (command == "error-shot") return RunForScreenshot(lib, false);
  std::fprintf(stderr,
               "usage: windows_host scenarios SERVED_FOLDER FTP_URL FTP_USER\n"
               "       windows_host progress-shot | error-shot\n");
  return 2;
}
