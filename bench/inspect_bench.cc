// Times the inspect engine over a file from the page cache and reports the
// process's peak memory.
//
//   inspect_bench FILE [REPEATS] [--result]
// reads FILE once to bring it into the page cache, then inspects it
// REPEATS times (default 5); prints one line per run with the seconds and
// MB/s, the median, the peak resident set in KiB and the predicted end.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "inspect/escape.h"
#include "inspect/inspect.h"

using namespace vqrvfy::inspect;

namespace {

// Reads the whole file and returns its size; -1 on failure.
long long Warm(const char* path) {
  int fd = ::open(path, O_RDONLY);
  if (fd < 0) return -1;
  std::unique_ptr<char[]> buf(new char[kChunkSize]);
  long long total = 0;
  ssize_t n;
  while ((n = ::read(fd, buf.get(), kChunkSize)) > 0) total += n;
  ::close(fd);
  return n < 0 ? -1 : total;
}

bool InspectOnce(const char* path, FileKind kind, double* seconds, Analysis* a) {
  int fd = ::open(path, O_RDONLY);
  if (fd < 0) return false;
  FdSource source(fd);
  auto t0 = std::chrono::steady_clock::now();
  *a = Inspect(source, kind);
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ::close(fd);
  return a->read_error.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: inspect_bench FILE [REPEATS] [--result]\n");
    return 2;
  }
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const FileKind kind = argc > 3 && std::strcmp(argv[3], "--result") == 0 ? FileKind::kResult
                                                                          : FileKind::kTransfer;
  const long long size = Warm(argv[1]);
  if (size < 0) {
    std::fprintf(stderr, "inspect_bench: %s cannot be read\n", Escaped(argv[1]).c_str());
    return 1;
  }
  std::vector<double> times;
  Analysis a;
  for (int i = 0; i < repeats; ++i) {
    double s = 0;
    if (!InspectOnce(argv[1], kind, &s, &a)) {
      std::fprintf(stderr, "inspect_bench: reading failed: %s\n", Escaped(a.read_error).c_str());
      return 1;
    }
    times.push_back(s);
    std::printf("run %.4f s %.0f MB/s\n", s, size / s / 1e6);
  }
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  std::printf("bytes %lld lines %llu\n", size, static_cast<unsigned long long>(a.shape.lines));
  std::printf("median %.4f s %.0f MB/s\n", median, size / median / 1e6);
  std::printf("peak_kib %ld\n", usage.ru_maxrss);
  std::printf("result '%c' record_count %llu\n", a.prediction.result_code,
              static_cast<unsigned long long>(a.prediction.record_count));
  return 0;
}
