/* Compiled as C: the public header must stay valid C. */
#include <stddef.h>

#include "vqrvfy.h"

int main(void) {
  void (*run)(void *, void *, void *) = 0;
  int32_t (*open_session)(const char *, const char *, const char *, uint32_t) = 0;
  int32_t (*last_failure)(VqrvfyFailure *) = 0;
  VqrvfyFailure failure;
  (void)run;
  (void)open_session;
  (void)last_failure;
  failure.size = sizeof failure;
  /* The failure's layout is the same in every C compiler: no padding. */
  return VQRVFY_TRANSFER_CONTROL_SIZE == 989 && VQRVFY_HOST_STATUS_SIZE == 34 &&
                 VQRVFY_REPORT_TEXT_SIZE == 5000 && failure.size == 2324 &&
                 offsetof(VqrvfyFailure, status) == 16 &&
                 offsetof(VqrvfyFailure, reason) == 20 &&
                 offsetof(VqrvfyFailure, message) == 276 &&
                 VQRVFY_FAILURE_NONE == 0 && VQRVFY_FILE_NONE == 0
             ? 0
             : 1;
}
