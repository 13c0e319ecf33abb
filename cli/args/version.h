// What `vqrvfy --version` says: the command's own version and, where it
// differs, the version of the library it loaded.
#ifndef VQRVFY_CLI_ARGS_VERSION_H_
#define VQRVFY_CLI_ARGS_VERSION_H_

#include <string>

#include "common/text/json.h"

namespace vqrvfy::cli {

struct Versions {
  std::string command;  // built into the command
  const char* library;  // VqrvfyVersion() of the loaded library; may be NULL
};

// "vqrvfy 1.0.0\n" when both agree; otherwise the library's version as
// well, so that a command run against another build's library says so.
std::string VersionText(const Versions& v);

// {"version":...,"exit_status":0}, with "library_version" before
// "exit_status" when the two differ (null when the library names none).
Json VersionJson(const Versions& v);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_ARGS_VERSION_H_
