// Times VQRVFY inside one process, the way a host calls it, and reports the
// process's peak memory.
//
//   bench_host LIB FOLDER FILE MODE REPEATS [FILE_TYPE]
// runs in FOLDER, verifies FILE there (MODE 1: transfer, 2: result) with the
// FEIN table served from FOLDER/FEIN, REPEATS times; prints one line per
// run with the seconds taken, then the peak resident set in KiB. FILE_TYPE
// is the file-type digit passed (default 1, the one that is verified).
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vqrvfy.h"

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) {
    std::fprintf(stderr, "usage: bench_host LIB FOLDER FILE MODE REPEATS [FILE_TYPE]\n");
    return 2;
  }
  void* lib = dlopen(argv[1], RTLD_NOW);
  if (!lib) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  auto run = reinterpret_cast<void (*)(void*, void*, void*)>(dlsym(lib, "VQRVFY"));
  auto open = reinterpret_cast<int32_t (*)(const char*, const char*, const char*, uint32_t)>(
      dlsym(lib, "FtpOpenSession"));
  if (chdir(argv[2]) != 0) return 1;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return 1;
  std::string url = std::string("file://") + cwd + "/FEIN/";
  int32_t session = open(url.c_str(), "", "", 0);
  struct stat st;
  if (stat(argv[3], &st) != 0) return 1;
  const unsigned char file_type = argc == 7 ? static_cast<unsigned char>(argv[6][0]) : '1';

  for (int i = 0; i < std::atoi(argv[5]); ++i) {
    unsigned char tc[VQRVFY_TRANSFER_CONTROL_SIZE], hs[VQRVFY_HOST_STATUS_SIZE];
    char report[VQRVFY_REPORT_TEXT_SIZE] = "";
    std::memset(tc, 0, sizeof tc);
    std::memset(hs, ' ', sizeof hs);
    tc[VQRVFY_TC_MODE] = static_cast<unsigned char>(argv[4][0]);
    tc[VQRVFY_TC_FILE_TYPE] = file_type;
    std::snprintf(reinterpret_cast<char*>(tc + VQRVFY_TC_FOLDER), 100, "%s", cwd);
    std::snprintf(reinterpret_cast<char*>(tc + VQRVFY_TC_FILE_NAME), 20, "%s", argv[3]);
    char size[16];
    std::snprintf(size, sizeof size, "%08lld", static_cast<long long>(st.st_size % 100000000));
    std::memcpy(tc + VQRVFY_TC_FILE_SIZE, size, 8);
    std::memcpy(tc + VQRVFY_TC_FTP_SESSION, &session, 4);
    // Like cp's target, the upload file of the run before is gone.
    unlink("UPLOAD/ZELKIFTP.TRN");
    auto t0 = std::chrono::steady_clock::now();
    run(tc, hs, report);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("run %.6f result '%c'\n", s, tc[VQRVFY_TC_RESULT_CODE]);
  }
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  std::printf("peak_kib %ld\n", ru.ru_maxrss);
  return 0;
}
