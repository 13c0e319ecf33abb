/* version_host: examples/host_example.c as shipped, after a first line with
 * the version of the library the loader found ("libvqrvfy 1.0.0"), so that
 * a build against an installed vqrvfy shows which library it runs. */
#include <stdio.h>

#include "vqrvfy.h"

#define main host_example_main
#include "../../examples/host_example.c"
#undef main

int main(int argc, char **argv) {
  const char *version = VqrvfyVersion();
  printf("libvqrvfy %s\n", version ? version : "(none)");
  return host_example_main(argc, argv);
}
