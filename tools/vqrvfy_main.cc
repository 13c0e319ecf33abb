// vqrvfy: the command-line host (for now only its help).
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::puts("usage: vqrvfy verify FILE   (coming: verification from the command line)");
    return 0;
  }
  std::fputs("vqrvfy: the command-line host is not built yet; see --help\n", stderr);
  return 2;
}
