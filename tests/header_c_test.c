/* Compiled as C: the public header must stay valid C. */
#include "vqrvfy.h"

int main(void) {
  void (*run)(void *, void *, void *) = 0;
  int32_t (*open_session)(const char *, const char *, const char *, uint32_t) = 0;
  (void)run;
  (void)open_session;
  return VQRVFY_TRANSFER_CONTROL_SIZE == 989 && VQRVFY_HOST_STATUS_SIZE == 34 &&
                 VQRVFY_REPORT_TEXT_SIZE == 5000
             ? 0
             : 1;
}
