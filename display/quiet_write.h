// Writing to the operator's stream from inside a host's process.
#ifndef VQRVFY_DISPLAY_QUIET_WRITE_H_
#define VQRVFY_DISPLAY_QUIET_WRITE_H_

#include <string_view>

namespace vqrvfy {

// Writes all of text to fd with as few writes as it takes. Never raises
// SIGPIPE in the host (a closed pipe or a closed descriptor only loses the
// text). Returns false when not everything was written.
bool WriteQuietly(int fd, std::string_view text);

}  // namespace vqrvfy

#endif  // VQRVFY_DISPLAY_QUIET_WRITE_H_
