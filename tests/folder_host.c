/* folder_host: a host in C driven line by line on standard input, for the
 * tests of a working folder shared with other processes
 * (tests/shared_folder_test.py). Each command gets one answer line:
 *
 *   cd DIR               "ok"
 *   hold                 "hold N", N what VqrvfyHoldFolder returned
 *   release              "ok"
 *   fork                 "child PID": a child that keeps a copy of every
 *                        descriptor, runs no exec and waits until this host
 *                        ends, as a host's worker process would
 *   verify NAME          "error TEXT" for each error dialog (CR and LF as
 *                        \r and \n), then "result C"
 *   verify-forking NAME  the same, with a child forked as `fork` does from
 *                        inside the run, at its FETCH notice
 *
 * A run verifies the transfer file NAME in the current folder, the FEIN
 * table fetched from its FEIN/ folder. At the end of the input the children
 * are let go and waited for. */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vqrvfy.h"

#define MAX_CHILDREN 16
#define MAX_ERRORS 8

static struct {
  pid_t pid;
  int release_fd; /* closing it lets the child end */
} children[MAX_CHILDREN];
static int child_count;

static char *errors[MAX_ERRORS];
static int error_count;
static int fork_at_fetch;

/* The child waits for its pipe to close and ends without returning to its
 * caller (a run in the library, for verify-forking). */
static pid_t ForkChild(void) {
  int gate[2];
  if (child_count == MAX_CHILDREN || pipe(gate) != 0) return -1;
  fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    char c;
    close(gate[1]);
    for (int i = 0; i < child_count; ++i) close(children[i].release_fd);
    while (read(gate[0], &c, 1) < 0 && errno == EINTR) {
    }
    _exit(0);
  }
  close(gate[0]);
  if (pid < 0) {
    close(gate[1]);
    return -1;
  }
  children[child_count].pid = pid;
  children[child_count].release_fd = gate[1];
  ++child_count;
  return pid;
}

static int32_t VQRVFY_CALL OnDialog(const VqrvfyDialog *d, void *context) {
  (void)context;
  if (d->panel && strcmp(d->panel, "FETCH") == 0 && fork_at_fetch) ForkChild();
  if (d->panel && strcmp(d->panel, "FTPERROR") == 0 && error_count < MAX_ERRORS &&
      d->message) {
    errors[error_count] = strdup(d->message);
    if (errors[error_count]) ++error_count;
  }
  return 0;
}

static void StoreLe32(unsigned char *p, int32_t value) {
  uint32_t v = (uint32_t)value;
  for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i));
}

/* One transfer run on NAME in the current folder; its result code. */
static char Verify(const char *name) {
  static unsigned char tc[VQRVFY_TRANSFER_CONTROL_SIZE];
  static unsigned char hs[VQRVFY_HOST_STATUS_SIZE];
  static char report[VQRVFY_REPORT_TEXT_SIZE];
  char cwd[512], url[600], size[16];
  struct stat st;
  if (getcwd(cwd, sizeof cwd) == NULL || stat(name, &st) != 0) return '?';
  memset(tc, ' ', sizeof tc);
  memset(hs, ' ', sizeof hs);
  report[0] = '\0';
  tc[VQRVFY_TC_MODE] = '1';
  tc[VQRVFY_TC_FILE_TYPE] = '1';
  snprintf((char *)tc + VQRVFY_TC_FOLDER, 100, "%.99s", cwd);
  snprintf((char *)tc + VQRVFY_TC_FILE_NAME, 20, "%.19s", name);
  snprintf(size, sizeof size, "%08ld", (long)st.st_size % 100000000L);
  memcpy(tc + VQRVFY_TC_FILE_SIZE, size, 8);
  snprintf(url, sizeof url, "file://%s/FEIN/", cwd);
  int32_t session = FtpOpenSession(url, "", "", 0);
  StoreLe32(tc + VQRVFY_TC_FTP_SESSION, session);
  VQRVFY(tc, hs, report);
  FtpCloseSession(session);
  return (char)tc[VQRVFY_TC_RESULT_CODE];
}

static void PrintEscaped(const char *text) {
  for (const unsigned char *c = (const unsigned char *)text; *c; ++c) {
    if (*c == '\r') {
      fputs("\\r", stdout);
    } else if (*c == '\n') {
      fputs("\\n", stdout);
    } else if (*c < 0x20 || *c == 0x7F || *c == '\\') {
      printf("\\x%02x", *c);
    } else {
      putchar(*c);
    }
  }
}

int main(void) {
  setvbuf(stdout, NULL, _IOLBF, 0);
  VqrvfySetDialogHandler(OnDialog, NULL);
  char line[1024];
  while (fgets(line, sizeof line, stdin)) {
    line[strcspn(line, "\r\n")] = '\0';
    char *arg = strchr(line, ' ');
    if (arg) *arg++ = '\0';
    if (strcmp(line, "cd") == 0 && arg) {
      puts(chdir(arg) == 0 ? "ok" : "failed");
    } else if (strcmp(line, "hold") == 0) {
      printf("hold %d\n", (int)VqrvfyHoldFolder());
    } else if (strcmp(line, "release") == 0) {
      VqrvfyReleaseFolder();
      puts("ok");
    } else if (strcmp(line, "fork") == 0) {
      printf("child %ld\n", (long)ForkChild());
    } else if ((strcmp(line, "verify") == 0 || strcmp(line, "verify-forking") == 0) &&
               arg) {
      fork_at_fetch = strcmp(line, "verify-forking") == 0;
      char result = Verify(arg);
      fork_at_fetch = 0;
      for (int i = 0; i < error_count; ++i) {
        fputs("error ", stdout);
        PrintEscaped(errors[i]);
        putchar('\n');
        free(errors[i]);
      }
      error_count = 0;
      printf("result %c\n", result);
    } else {
      printf("unknown %s\n", line);
    }
  }
  for (int i = 0; i < child_count; ++i) close(children[i].release_fd);
  for (int i = 0; i < child_count; ++i) waitpid(children[i].pid, NULL, 0);
  return 0;
}
