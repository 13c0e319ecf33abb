// The send of `vqrvfy submit` alone, timed: FILE sent REPEATS times to URL
// (ftp://user@host:port/folder/NAME; the password in VQRVFY_FTP_PASSWORD)
// with the temporary name, the proof and the rename, as submit sends it.
// Prints each run's seconds and the median; fails on any send that is not
// proven.
//   send_bench FILE URL REPEATS
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/check/file_hash.h"
#include "cli/submit/send/sender.h"

int main(int argc, char** argv) {
  using namespace vqrvfy::cli;
  if (argc != 4) {
    std::fprintf(stderr, "usage: send_bench FILE URL REPEATS\n");
    return 2;
  }
  const std::string file = argv[1];
  const int repeats = std::atoi(argv[3]);
  uint64_t size = 0;
  std::string sha256;
  if (vqrvfy::Error e = HashFile(file, &size, &sha256)) {
    std::fprintf(stderr, "send_bench: %s\n", e->c_str());
    return 1;
  }
  SendTarget target;
  Server none;
  if (auto failed = ParseSendTarget(argv[2], none, false, &target)) {
    std::fprintf(stderr, "send_bench: %s\n", failed->reason.c_str());
    return 2;
  }
  const char* password = std::getenv("VQRVFY_FTP_PASSWORD");
  std::vector<double> seconds;
  for (int i = 0; i < repeats; ++i) {
    SendRequest q;
    q.target = target;
    q.password = password ? password : "";
    q.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    q.size = size;
    q.expected_sha256 = sha256;
    q.temporary = target.name + ".vqrvfy-bench" + std::to_string(i) + ".tmp";
    q.retries = 0;
    q.deadline = SendClock::now() + std::chrono::minutes(10);
    const auto start = std::chrono::steady_clock::now();
    SendOutcome o = SendFile(q);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(q.fd);
    if (!o.proven) {
      std::fprintf(stderr, "send_bench: run %d not proven: %s\n", i + 1, o.error.c_str());
      return 1;
    }
    std::printf("run %.3f\n", s);
    seconds.push_back(s);
  }
  std::sort(seconds.begin(), seconds.end());
  std::printf("median %.3f\n", seconds[seconds.size() / 2]);
  return 0;
}
