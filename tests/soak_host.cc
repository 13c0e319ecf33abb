// Many calls in one process: a host that calls VQRVFY over and over, mixing
// every kind of run, and checks that each call's outcome is the one a fresh
// process gives, that open descriptors do not grow and that memory stays
// flat.
//
//   soak_host LIB WORKDIR CALLS      the soak; prints "N passed, M failed"
//   soak_host LIB WORKDIR --one K    one run of scenario K; prints its outcome
#include <dirent.h>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "layout/settings_record.h"
#include "tests/test_records.h"
#include "vqrvfy.h"

// POSIX leaves this declaration to the program. FreshOutcome passes it on so that the child runs
// with the same environment.
extern char** environ;

namespace {

using RunFn = void (*)(void*, void*, void*);
using OpenFn = int32_t (*)(const char*, const char*, const char*, uint32_t);

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The bytes of a file from `offset` on.
std::string ReadFrom(const std::string& path, size_t offset) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(std::streamoff(offset));
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A missing file counts as 0 bytes, so RunOnce can measure the transcript before anything has been
// written to it.
size_t SizeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? size_t(st.st_size) : 0;
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

using vqrvfy::test::Lines;
using vqrvfy::test::ResultRecord;
using vqrvfy::test::TransferData;
using vqrvfy::test::TransferHeader;
using vqrvfy::test::TransferTrailer;

// Data records 1 to n.
std::vector<std::string> DataRecords(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back(TransferData(i));
  return out;
}

// A negative trailer_count leaves the trailer out. Any other count is written as given, without
// regard to the data, so that a scenario can state a wrong one.
std::string TransferFile(const std::vector<std::string>& data, bool header,
                         long trailer_count = -1) {
  std::vector<std::string> records;
  if (header) records.push_back(TransferHeader());
  records.insert(records.end(), data.begin(), data.end());
  if (trailer_count >= 0) records.push_back(TransferTrailer(uint64_t(trailer_count)));
  return Lines(records);
}

// ResultFile(120, 122) holds 120 data records, the header and the trailer, 122 in all.
// ResultFile(60) ends after its last data record.
std::string ResultFile(int data, long trailer_count = -1) {
  std::vector<std::string> records{ResultRecord('H')};
  records.insert(records.end(), size_t(data), ResultRecord('D'));
  if (trailer_count >= 0) records.push_back(ResultRecord('T', uint64_t(trailer_count)));
  return Lines(records);
}

// The scenarios are initialised by position, so a new or moved field means changing every row in
// Scenarios.
struct Scenario {
  const char* name;
  char mode, file_type;
  std::string data;       // the data file; "" with no_file: none
  bool no_file = false;
  bool table = true;      // the FEIN folder holds the table
  bool listed = true;     // the table lists the provider
  bool full_report = false;
  bool upload_blocked = false;
  char expect;            // the result code
};

// A scenario's index names its folder, selects its session and is what --one receives. Parent and
// child run the same program and build the same list, so an index means the same in both.
std::vector<Scenario> Scenarios() {
  const std::vector<std::string> d = DataRecords(25);
  // 27 counts the 25 data records plus header and trailer; the "count differs" row states 25 for
  // the same records.
  const std::string whole = TransferFile(d, true, 27);
  // One header, then 60 pairs of a data record and a trailer with count 0: 121 records.
  std::vector<std::string> many_trailers{TransferHeader()};
  for (int i = 1; i <= 60; ++i) {
    many_trailers.push_back(TransferData(i));
    many_trailers.push_back(TransferTrailer(0));
  }
  return {
      {"transfer ok", '1', '1', whole, false, true, true, false, false, 'U'},
      {"transfer repaired", '1', '1', TransferFile(d, false), false, true, true, false, false, 'U'},
      {"transfer count differs", '1', '1', TransferFile(d, true, 25), false, true, true, false, false, 'E'},
      {"transfer empty", '1', '1', "", false, true, true, false, false, 'E'},
      {"transfer missing", '1', '1', "", true, true, true, false, false, 'E'},
      {"provider not listed", '1', '1', whole, false, true, false, false, false, 'E'},
      {"download fails", '1', '1', whole, false, false, true, false, false, 'E'},
      {"result ok", '2', '1', ResultFile(120, 122), false, true, true, false, false, ' '},
      {"result count differs", '2', '1', ResultFile(60), false, true, true, false, false, 'E'},
      {"file type 2", '1', '2', "", true, true, true, false, false, ' '},
      {"report text full", '1', '1', whole, false, true, true, true, false, 'U'},
      {"upload folder blocked", '1', '1', whole, false, true, true, false, true, 'E'},
      {"sixty trailers", '1', '1', Lines(many_trailers), false, true, true, false, false, 'E'},
  };
}

// FNV-1a: xor a byte in, then multiply, with unsigned wrap-around intended. Passing the previous
// result as h chains several pieces into one hash, so their order matters.
uint64_t Fnv(uint64_t h, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
  return h;
}
uint64_t Fnv(uint64_t h, const std::string& s) { return Fnv(h, s.data(), s.size()); }

struct Host {
  RunFn run;
  OpenFn open;
  std::string work;
  std::string transcript;  // the record display's file
  // sessions[k] belongs to scenario k and points at that scenario's FEIN folder. It is opened once
  // in main and reused for every call.
  std::vector<int32_t> sessions;
};

std::string Folder(const Host& h, size_t k) { return h.work + "/s" + std::to_string(k); }

// Lays the scenario's folder out afresh, so every call starts alike.
void Prepare(const Host& h, size_t k, const Scenario& s) {
  std::string f = Folder(h, k);
  ::mkdir(f.c_str(), 0755);
  ::mkdir((f + "/FEIN").c_str(), 0755);
  // The record is blank apart from the two fields put in below. It is rewritten before each call,
  // so nothing a call stored in it reaches the next one.
  std::string settings(vqrvfy::settings::kSize, ' ');
  vqrvfy::test::PutField(&settings, vqrvfy::settings::FileTypeDescription(1),
                         "SOAK TRANSFER FILE");
  // This id decides whether the provider is listed: the full table below has a SOAK0001 line, the
  // short one only SOAK0000.
  vqrvfy::test::PutField(&settings, vqrvfy::settings::kProviderFtpId, "SOAK0001");
  Write(f + "/FTPQDA.CFG", settings);
  // The single quotes are part of the file's name.
  std::string table_path = f + "/FEIN/'QDA.PZELKVQR.CLNC'";
  if (s.table) {
    Write(table_path, s.listed ? "SOAK0000 000000000 00\r\nSOAK0001 123456789 AB\r\n"
                               : "SOAK0000 000000000 00\r\n");
  } else {
    ::unlink(table_path.c_str());
  }
  ::unlink((f + "/UPLOAD/ZELKIFTP.TRN").c_str());
  // After the first call UPLOAD is already a plain file here; the rmdir then fails without harm
  // and the write replaces the contents.
  if (s.upload_blocked) {
    ::rmdir((f + "/UPLOAD").c_str());
    Write(f + "/UPLOAD", "a file where the folder belongs");
  }
  // Nothing removes a data.dat, so a no_file scenario relies on its folder never having been given
  // one.
  if (!s.no_file) Write(f + "/data.dat", s.data);
}

// One call; returns the hash of everything the call produced.
uint64_t RunOnce(Host& h, size_t k, const Scenario& s, char* result) {
  Prepare(h, k, s);
  std::string f = Folder(h, k);
  // The library finds its files through the current directory. WORKDIR has to be absolute, because
  // paths built from it are used again after this change.
  if (::chdir(f.c_str()) != 0) std::abort();
  std::vector<uint8_t> tc(VQRVFY_TRANSFER_CONTROL_SIZE, 0), hs(VQRVFY_HOST_STATUS_SIZE, 'h');
  // The filler makes stray writes show in the hash. With full_report the text has no terminator in
  // all its 5000 bytes; otherwise the strcpy below ends it after a few characters and leaves
  // filler behind.
  std::vector<char> report(VQRVFY_REPORT_TEXT_SIZE, 'r');
  if (!s.full_report) std::strcpy(report.data(), "host text ");
  tc[VQRVFY_TC_MODE] = uint8_t(s.mode);
  tc[VQRVFY_TC_FILE_TYPE] = uint8_t(s.file_type);
  // The folder field takes 99 characters and a terminator, and a longer path would be cut, so
  // WORKDIR must be short enough.
  std::snprintf(reinterpret_cast<char*>(tc.data() + VQRVFY_TC_FOLDER), 100, "%s", f.c_str());
  std::snprintf(reinterpret_cast<char*>(tc.data() + VQRVFY_TC_FILE_NAME), 20, "data.dat");
  char size[32];
  // Pads to eight digits, so an empty or absent file gives "00000000". The copy below takes those
  // 8 bytes without the terminator.
  std::snprintf(size, sizeof size, "%08zu", s.data.size());
  std::memcpy(tc.data() + VQRVFY_TC_FILE_SIZE, size, 8);
  std::memcpy(tc.data() + VQRVFY_TC_FTP_SESSION, &h.sessions[k], 4);

  // The soak's transcript keeps growing over the calls. Remembering its length lets the hash cover
  // only what this call adds, as in a fresh process whose file starts empty.
  size_t before = SizeOf(h.transcript);
  h.run(tc.data(), hs.data(), report.data());
  *result = char(tc[VQRVFY_TC_RESULT_CODE]);

  // The session handle is the host's own and differs between processes.
  std::memset(tc.data() + VQRVFY_TC_FTP_SESSION, 0, 4);
  // Any fixed start will do as long as parent and child share it. The control block hashed next
  // contains the folder's path, so hashes are comparable only between runs with the same WORKDIR
  // and scenario.
  uint64_t hash = 1469598103934665603ULL;
  hash = Fnv(hash, tc.data(), tc.size());
  hash = Fnv(hash, hs.data(), hs.size());
  hash = Fnv(hash, report.data(), report.size());
  hash = Fnv(hash, Read(f + "/FTPQDA.CFG"));
  hash = Fnv(hash, s.upload_blocked ? "" : Read(f + "/UPLOAD/ZELKIFTP.TRN"));
  hash = Fnv(hash, ReadFrom(h.transcript, before));
  return hash;
}

// The count includes the entries . and .. and the descriptor opendir itself uses. That surplus is
// the same each time, so only differences between two counts mean anything.
size_t OpenDescriptors() {
  size_t n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d)) ++n;
    ::closedir(d);
  }
  return n;
}

// The second number in statm is the resident size in pages. With 4096-byte pages, 2500 pages give
// 2500 * 4 = 10000 KiB. An unreadable file gives 0.
long ResidentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The outcome of scenario k in a process of its own.
uint64_t FreshOutcome(const char* self, const char* lib, const std::string& work, size_t k) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe, so the hash it prints arrives here.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::string kk = std::to_string(k);
  const char* argv[] = {self, lib, work.c_str(), "--one", kk.c_str(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, self, &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
    std::abort();
  }
  ::close(fds[1]);
  // The parent has closed its own write end by now; otherwise a child that died without printing
  // would leave this read waiting forever. The expected line is 16 hex digits and a line end,
  // which fits easily.
  char buf[64] = {};
  ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  // No output gives 0, which in practice matches no real hash, so Soak reports that scenario as
  // differing.
  return n > 0 ? std::strtoull(buf, nullptr, 16) : 0;
}

// Open descriptors and resident memory at one moment.
struct Resources {
  size_t fds = 0;
  long rss = 0;
  static Resources Now() { return {OpenDescriptors(), ResidentKiB()}; }
};

// After the warm-up and at the end: descriptors must not grow, memory must
// stay flat. Returns the failures.
size_t CompareResources(const Resources& warm, const Resources& end) {
  std::printf("descriptors %zu -> %zu, resident %ld KiB -> %ld KiB\n", warm.fds,
              end.fds, warm.rss, end.rss);
  // A drop in descriptors counts as a failure as well as a rise. Memory has 1024 KiB of slack:
  // from 20000 KiB, 21024 passes and 21025 fails.
  size_t failed = end.fds != warm.fds ? 1 : 0;
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer holds freed memory back on purpose: no measure here.
#else
  if (end.rss > warm.rss + 1024) ++failed;  // flat, give or take the allocator
#endif
  return failed;
}

// `calls` calls in turn through the scenarios, each compared with what a
// fresh process gives. Returns the exit status.
int Soak(Host& h, const std::vector<Scenario>& scenarios,
         const std::vector<uint64_t>& fresh, long calls) {
  size_t passed = 0, failed = 0;
  // Two full rounds, 26 calls for the 13 scenarios, let one-time allocations settle before the
  // baseline is taken.
  const long warm_up = long(scenarios.size()) * 2;
  Resources warm;
  for (long i = 0; i < calls; ++i) {
    size_t k = size_t(i) % scenarios.size();
    char result;
    uint64_t got = RunOnce(h, k, scenarios[k], &result);
    // The expected code is checked besides the hash, because a mistake that the fresh process
    // makes too would leave the hashes equal.
    if (got == fresh[k] && result == scenarios[k].expect) {
      ++passed;
    } else {
      ++failed;
      std::printf("call %ld (%s): result '%c', want '%c'; outcome %s a fresh process's\n", i,
                  scenarios[k].name, result, scenarios[k].expect,
                  got == fresh[k] ? "equals" : "differs from");
    }
    // Taken right after the last warm-up call, i = 25 with 13 scenarios. A soak of 26 calls or
    // fewer has nothing to compare with it and skips the check below.
    if (i + 1 == warm_up) warm = Resources::Now();
  }
  if (calls > warm_up) failed += CompareResources(warm, Resources::Now());
  std::printf("%zu passed, %zu failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace

// One program plays both parts. With four arguments it performs a single run and prints its hash;
// with three it starts itself that way once per scenario, then soaks and compares against those
// hashes.
int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: soak_host LIB WORKDIR CALLS | LIB WORKDIR --one K\n");
    return 2;
  }
  void* lib = ::dlopen(argv[1], RTLD_NOW);
  if (!lib) {
    std::fprintf(stderr, "soak_host: %s\n", ::dlerror());
    return 2;
  }
  Host h{reinterpret_cast<RunFn>(::dlsym(lib, "VQRVFY")),
         reinterpret_cast<OpenFn>(::dlsym(lib, "FtpOpenSession")), argv[2], "", {}};
  ::mkdir(h.work.c_str(), 0755);
  const bool one = argc == 5;
  // A --one process writes to a transcript named after its process id, which keeps its output out
  // of the soak's file.
  h.transcript = h.work + (one ? "/fresh-" + std::to_string(::getpid()) : std::string("/soak")) + ".jsonl";
  ::setenv("VQRVFY_DISPLAY", ("record:" + h.transcript).c_str(), 1);
  ::setenv("VQRVFY_PAUSE_MS", "0", 1);
  const std::vector<Scenario> scenarios = Scenarios();
  // Pushed in scenario order, so that sessions[k] matches scenario k. A --one process opens the
  // whole set too, although it uses just one.
  for (size_t k = 0; k < scenarios.size(); ++k) {
    h.sessions.push_back(h.open(("file://" + Folder(h, k) + "/FEIN/").c_str(), "", "", 0));
  }

  if (one) {
    // K is used directly as an index, so it must be from 0 to 12 for the present list.
    size_t k = std::strtoul(argv[4], nullptr, 10);
    char result;
    std::printf("%016llx\n", static_cast<unsigned long long>(RunOnce(h, k, scenarios[k], &result)));
    return 0;
  }
  std::vector<uint64_t> fresh;
  // The fresh runs come before Soak, whose calls change the current directory; a relative program
  // or library path would no longer resolve after that.
  for (size_t k = 0; k < scenarios.size(); ++k) {
    fresh.push_back(FreshOutcome(argv[0], argv[1], h.work, k));
  }
  return Soak(h, scenarios, fresh, std::atol(argv[3]));
}
