// SHA-256 (FIPS 180-4), fed in pieces of any size.
#ifndef VQRVFY_TOOLS_SHA256_H_
#define VQRVFY_TOOLS_SHA256_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vqrvfy::cli {

class Sha256 {
 public:
  Sha256();
  void Update(const void* data, size_t size);
  // The digest as 64 lower-case hex digits. Call once, after the last Update.
  std::string HexDigest();

 private:
  void Block(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> buffer_{};
  size_t buffered_ = 0;
  uint64_t length_ = 0;  // bytes fed so far
};

}  // namespace vqrvfy::cli

#endif  // VQRVFY_TOOLS_SHA256_H_
