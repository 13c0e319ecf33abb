// Opening the files the command reads (FTPQDA.CFG, netrc, the FEIN table,
// the data and upload files). A folder, FIFO, device or link loop at such a
// name must neither stall the command nor be read as a file.
#ifndef VQRVFY_CLI_FILES_REGULAR_FILE_H_
#define VQRVFY_CLI_FILES_REGULAR_FILE_H_

#include <ext/stdio_filebuf.h>

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

#include "platform/error.h"

namespace vqrvfy::cli {

// Why `path` cannot be read as a regular file ("... is a folder", "cannot
// read ...: Too many levels of symbolic links"), or nothing when it can be.
// Links are followed: a link the operator made to a regular file reads as
// that file. *missing tells that nothing is at the name (a link that leads
// nowhere included).
Error NotRegularFile(const std::string& path, bool* missing = nullptr);

// Opens path for reading without waiting (a FIFO opens at once, so it is
// refused instead of stalling) and checks the open file is regular: the
// descriptor in *fd, or why not (the path named in it), *missing telling
// that nothing is at the name.
Error OpenRegularFile(const std::string& path, int* fd, bool* missing = nullptr);

// The whole file into *bytes; a file longer than max_bytes is read to
// max_bytes + 1 bytes only, so the caller sees that it is too long, and
// *size (when given) receives its full size. Fails as OpenRegularFile does,
// or when a read fails.
Error ReadRegularFile(const std::string& path, size_t max_bytes, std::string* bytes,
                      bool* missing = nullptr, uint64_t* size = nullptr);

// Tells the system that fd will be read once, front to back, so that it
// reads ahead further. Only advice: where it is not taken nothing changes.
void AdviseSequential(int fd);

// Reads from fd into buf until n bytes or the end of the file, *got the
// bytes read; "cannot read PATH: REASON" when a read fails (*got then holds
// what was read before it).
Error ReadFull(int fd, const std::string& path, char* buf, size_t n, size_t* got);

// A stream over a descriptor from OpenRegularFile, which it closes.
class RegularFileStream : public std::istream {
 public:
  RegularFileStream(int fd, size_t buffer_size);

 private:
  __gnu_cxx::stdio_filebuf<char> buffer_;
};

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_FILES_REGULAR_FILE_H_
