/* A tiny host: loads libvqrvfy.so as a host does and runs a FileType '2'
 * call, which starts up, makes sure UPLOAD exists and returns ' '. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "../include/vqrvfy.h"

int main(int argc, char **argv) {
  const char *lib = argc > 1 ? argv[1] : "./libvqrvfy.so";
  void *h = dlopen(lib, RTLD_NOW);
  if (!h) {
    fprintf(stderr, "smoke_host: %s\n", dlerror());
    return 1;
  }
  void (*run)(void *, void *, void *) =
      (void (*)(void *, void *, void *))dlsym(h, "VQRVFY");
  if (!run) {
    fprintf(stderr, "smoke_host: no VQRVFY in %s\n", lib);
    return 1;
  }
  unsigned char tc[VQRVFY_TRANSFER_CONTROL_SIZE], hs[VQRVFY_HOST_STATUS_SIZE];
  char report[VQRVFY_REPORT_TEXT_SIZE] = "";
  memset(tc, ' ', sizeof tc);
  memset(hs, ' ', sizeof hs);
  tc[VQRVFY_TC_MODE] = '1';
  tc[VQRVFY_TC_FILE_TYPE] = '2';
  run(tc, hs, report);
  printf("VQRVFY returned ResultCode '%c'\n", tc[VQRVFY_TC_RESULT_CODE]);
  return tc[VQRVFY_TC_RESULT_CODE] == ' ' ? 0 : 1;
}
