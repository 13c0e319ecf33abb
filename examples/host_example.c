/* host_example: the smallest useful host of libvqrvfy.so.
 *
 * Verifies a transfer file in the current folder (which holds FTPQDA.CFG),
 * fetching the FEIN table from SERVER_URL, and prints what came back.
 *
 *   cc -Iinclude examples/host_example.c -Lbuild -lvqrvfy -o host_example
 *   ./host_example SUBMISSION.TRN file:///path/to/FEIN/
 */
#include <stdio.h>
#include <string.h>

#include "vqrvfy.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: host_example FILE SERVER_URL\n");
    return 2;
  }
  unsigned char tc[VQRVFY_TRANSFER_CONTROL_SIZE];
  unsigned char hs[VQRVFY_HOST_STATUS_SIZE];
  char report[VQRVFY_REPORT_TEXT_SIZE] = "";
  memset(tc, ' ', sizeof tc);
  memset(hs, ' ', sizeof hs);

  tc[VQRVFY_TC_MODE] = '1';      /* a transfer file */
  tc[VQRVFY_TC_FILE_TYPE] = '1'; /* the type that is verified */
  /* Folder "." and the file's name, each ended by a NUL. */
  memcpy(tc + VQRVFY_TC_FOLDER, ".", 2);
  snprintf((char *)tc + VQRVFY_TC_FILE_NAME, 20, "%s", argv[1]);
  /* FileSize: 8 digits. */
  FILE *f = fopen(argv[1], "rb");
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

  /* The session: little-endian, unaligned, so copied byte by byte. */
  int32_t session = FtpOpenSession(argv[2], "", "", 0);
  if (session < 0) {
    fprintf(stderr, "host_example: the module refuses %s\n", argv[2]);
    return 1;
  }
  unsigned char le[4] = {(unsigned char)session, (unsigned char)(session >> 8),
                         (unsigned char)(session >> 16),
                         (unsigned char)(session >> 24)};
  memcpy(tc + VQRVFY_TC_FTP_SESSION, le, 4);

  VQRVFY(tc, hs, report);
  FtpCloseSession(session);

  char result = (char)tc[VQRVFY_TC_RESULT_CODE];
  printf("ResultCode '%c'\n", result);
  if (result == 'U') {
    printf("Upload file: %.100s/%.20s\n", (char *)tc + VQRVFY_TC_FOLDER,
           (char *)tc + VQRVFY_TC_FILE_NAME);
  }
  printf("%s", report);
  return result == 'E' ? 1 : 0;
}
