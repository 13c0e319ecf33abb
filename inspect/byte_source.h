// Where Inspect() takes the file's bytes from: memory for the tests and the
// fuzz target, a file descriptor for the command.
#ifndef VQRVFY_INSPECT_BYTE_SOURCE_H_
#define VQRVFY_INSPECT_BYTE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vqrvfy::inspect {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Puts up to `size` bytes into `buf` and their number into *got (0 at the
  // end). False, with the reason in *error, when the read failed.
  virtual bool Read(char* buf, size_t size, size_t* got, std::string* error) = 0;
};

// Bytes in memory, handed out at most `max_read` at a time so that tests
// can cut the stream anywhere.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, size_t max_read = SIZE_MAX)
      : bytes_(bytes), max_read_(max_read == 0 ? 1 : max_read) {}
  bool Read(char* buf, size_t size, size_t* got, std::string* error) override;

 private:
  std::string_view bytes_;
  size_t max_read_;
};

// An open file descriptor, read to its end; not closed here.
class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  bool Read(char* buf, size_t size, size_t* got, std::string* error) override;

 private:
  int fd_;
};

}  // namespace vqrvfy::inspect

#endif  // VQRVFY_INSPECT_BYTE_SOURCE_H_
