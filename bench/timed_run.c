/* Runs a command once, its standard output thrown away, and prints the
 * wall-clock seconds it took and its peak resident set:
 *   timed_run COMMAND [ARG...]    ->    "seconds S peak_kib K"
 * Written in C and kept small: the peak the kernel reports for a child
 * includes the process it was forked from, so this one must stay below
 * anything it measures. Ends with status 1 when the command could not run,
 * was killed or ended with another status than 0. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: timed_run COMMAND [ARG...]\n");
    return 2;
  }
  int null = open("/dev/null", O_WRONLY);
  if (null < 0) return 1;
  double t0 = Now();
  pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    dup2(null, 1);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 1;
  double seconds = Now() - t0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "timed_run: %s ended with status %d\n", argv[1],
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 1;
  }
  printf("seconds %.6f peak_kib %ld\n", seconds, usage.ru_maxrss);
  return 0;
}
