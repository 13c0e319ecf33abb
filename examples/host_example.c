/* host_example: the smallest useful host of libvqrvfy.so.
 *
 * Verifies a transfer file in the current folder (which holds FTPQDA.CFG),
 * fetching the FEIN table from SERVER_URL, and prints what came back: the
 * result code, the upload file, the submission log (LogCount and its
 * entries), the session handle and the summary lines, and after 'E' the
 * run's failure as VqrvfyLastFailure gives it. Exit status 1 when the run
 * ends with 'E', else 0.
 *
 *   cc -Iinclude examples/host_example.c -Lbuild -lvqrvfy -o host_example
 *   cd WORKING_FOLDER && ./host_example SUBMISSION.TRN file:///path/to/FEIN/
 *
 * VQRVFY_PAUSE_MS=0 in the environment skips the module's 2 s pause at the
 * end of a verification (unattended runs, tests).
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "vqrvfy.h"

/* LogCount (2 bytes at offset 130) and FtpSession (4 bytes at 982) are
 * little-endian whatever this machine's byte order, and nothing aligns
 * them: 982 is off every 4-byte boundary. Casting tc + 982 to int32_t *
 * would read in this machine's order and may fault on the unaligned
 * address (and breaks C's aliasing rules); so they are put together byte
 * by byte, lowest first, and written the same way. */
static uint16_t ReadLe16(const unsigned char *p) {
  return (uint16_t)(p[0] | (unsigned)p[1] << 8);
}

static int32_t ReadLe32(const unsigned char *p) {
  uint32_t v = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 |
               (uint32_t)p[3] << 24;
  return (int32_t)v;
}

static void WriteLe32(unsigned char *p, int32_t value) {
  uint32_t v = (uint32_t)value;
  for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i));
}

/* Prints at most `width` bytes up to a NUL with control characters (and
 * bytes past ASCII) as \xHH, so that no byte from a path or from the module
 * reaches the terminal as a command; CR LF ends a line, and `indent` starts
 * the next. */
static void PrintIndented(FILE *out, const char *text, size_t width, const char *indent) {
  for (size_t i = 0; i < width && text[i] != '\0'; ++i) {
    unsigned char c = (unsigned char)text[i];
    if (c == '\r' && i + 1 < width && text[i + 1] == '\n') {
      ++i;  /* CR LF: one line end */
      c = '\n';
    }
    if (c == '\n') {
      fprintf(out, "\n%s", indent);
    } else if (c >= 0x20 && c < 0x7F) {
      putc(c, out);
    } else {
      fprintf(out, "\\x%02x", c);
    }
  }
}

static void PrintVisible(FILE *out, const char *text, size_t width) {
  PrintIndented(out, text, width, "");
}

/* TransferControl for the transfer file `name` in the current folder. */
static void FillTransferControl(unsigned char *tc, const char *name) {
  memset(tc, ' ', VQRVFY_TRANSFER_CONTROL_SIZE);
  tc[VQRVFY_TC_MODE] = '1';      /* a transfer file */
  tc[VQRVFY_TC_FILE_TYPE] = '1'; /* the type that is verified */
  /* Folder "." and the file's name, each ended by a NUL. */
  memcpy(tc + VQRVFY_TC_FOLDER, ".", 2);
  snprintf((char *)tc + VQRVFY_TC_FILE_NAME, 20, "%s", name);
  /* FileSize: 8 digits. */
  FILE *f = fopen(name, "rb");
  long size = 0;
  if (f) {
    fseek(f, 0, SEEK_END);
    size = ftell(f);
    fclose(f);
  }
  if (size < 0) size = 0;
  if (size > 99999999L) size = 99999999L;
  char digits[24];
  snprintf(digits, sizeof digits, "%08ld", size);
  memcpy(tc + VQRVFY_TC_FILE_SIZE, digits, 8);
}

static void PrintOutcome(const unsigned char *tc, const char *report) {
  char result = (char)tc[VQRVFY_TC_RESULT_CODE];
  printf("ResultCode '%c'\n", result);
  if (result == 'U') {
    printf("Upload file: ");
    PrintVisible(stdout, (const char *)tc + VQRVFY_TC_FOLDER, 100);
    printf("/");
    PrintVisible(stdout, (const char *)tc + VQRVFY_TC_FILE_NAME, 20);
    printf("\n");
  }
  unsigned log_count = ReadLe16(tc + VQRVFY_TC_LOG_COUNT);
  printf("LogCount %u\n", log_count);
  for (unsigned i = 0; i < log_count && i < VQRVFY_LOG_ENTRY_MAX; ++i) {
    printf("Log entry %u: ", i + 1);
    PrintVisible(stdout,
                 (const char *)tc + VQRVFY_TC_LOG_ENTRIES + i * VQRVFY_LOG_ENTRY_SIZE,
                 VQRVFY_LOG_ENTRY_SIZE);
    printf("\n");
  }
  printf("FtpSession %ld\n", (long)ReadLe32(tc + VQRVFY_TC_FTP_SESSION));
  PrintVisible(stdout, report, VQRVFY_REPORT_TEXT_SIZE);
}

/* After 'E': why, as a value. A host acts on the numbers, which never
 * change (include/vqrvfy.h), not on the message's words: for instance
 * VQRVFY_FAILURE_DATA_FILE_READ_FAILED with VQRVFY_FILE_TRANSFER says that
 * record `record` of the transfer file cannot be read whole. */
static void PrintLastFailure(void) {
  VqrvfyFailure f;
  memset(&f, 0, sizeof f);
  f.size = sizeof f;
  if (VqrvfyLastFailure(&f) < 0) return;
  printf("Last failure %ld: file %ld, status ", (long)f.failure, (long)f.file);
  PrintVisible(stdout, f.status, sizeof f.status);
  printf(", record %lu, reason \"", (unsigned long)f.record);
  PrintVisible(stdout, f.reason, sizeof f.reason);
  printf("\"\n  ");
  PrintIndented(stdout, f.message, sizeof f.message, "  ");
  printf("\n");
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: host_example FILE SERVER_URL\n");
    return 2;
  }
  if (strlen(argv[1]) >= 20) { /* FileName holds 19 characters and a NUL */
    fprintf(stderr, "host_example: FILE's name is longer than 19 characters\n");
    return 2;
  }
  unsigned char tc[VQRVFY_TRANSFER_CONTROL_SIZE];
  unsigned char hs[VQRVFY_HOST_STATUS_SIZE];
  char report[VQRVFY_REPORT_TEXT_SIZE] = "";
  memset(hs, ' ', sizeof hs);
  FillTransferControl(tc, argv[1]);

  int32_t session = FtpOpenSession(argv[2], "", "", 0);
  if (session < 0) {
    fprintf(stderr, "host_example: the module refuses ");
    PrintVisible(stderr, argv[2], strlen(argv[2]));
    fprintf(stderr, "\n");
    return 1;
  }
  WriteLe32(tc + VQRVFY_TC_FTP_SESSION, session);

  VQRVFY(tc, hs, report);
  FtpCloseSession(session);

  PrintOutcome(tc, report);
  if (tc[VQRVFY_TC_RESULT_CODE] == 'E') PrintLastFailure();
  return tc[VQRVFY_TC_RESULT_CODE] == 'E' ? 1 : 0;
}
