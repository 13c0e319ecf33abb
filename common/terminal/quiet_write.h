// Writing to the operator's stream (and the record display's file) from
// inside a host's process: the library's displays and the command's own.
// The one part of the terminal layer that the Windows build compiles too.
#ifndef VQRVFY_COMMON_TERMINAL_QUIET_WRITE_H_
#define VQRVFY_COMMON_TERMINAL_QUIET_WRITE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace vqrvfy {

// Opens the regular file at path for appending, created when missing: every
// write lands at the end of the file as it is then (O_APPEND), nothing is
// truncated. -1, with the reason in *why, when it cannot be opened or is no
// regular file: a FIFO nobody reads, or a device, could block every write
// or swallow the lines, and is never waited on (the open does not block
// either). Defined with WriteQuietly for each OS (quiet_write_posix.cc,
// quiet_write_windows.cc).
int OpenForAppend(const std::string& path, std::string* why);
void CloseQuietly(int fd);

// Writes all of text to a descriptor from OpenForAppend, one system call per
// write (no signal juggling is needed there). False when not all was written.
bool WriteAppended(int fd, std::string_view text);

// Writes all of text to fd with as few writes as it takes. Never raises
// SIGPIPE in the host (a closed pipe or a closed descriptor only loses the
// text). Returns false when not everything was written.
bool WriteQuietly(int fd, std::string_view text);

// The columns a line drawn in place on the terminal at fd may use: one less
// than its width, so that no line wraps and moving up by the line count
// always finds the block's top; within [min_width, max_width], max_width
// when fd is no terminal. POSIX only.
size_t TerminalLineRoom(int fd, size_t min_width, size_t max_width);

}  // namespace vqrvfy

#endif  // VQRVFY_COMMON_TERMINAL_QUIET_WRITE_H_
