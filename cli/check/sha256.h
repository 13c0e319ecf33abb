// SHA-256 of data fed in pieces of any size, computed by OpenSSL's
// libcrypto.
#ifndef VQRVFY_CLI_CHECK_SHA256_H_
#define VQRVFY_CLI_CHECK_SHA256_H_

#include <openssl/types.h>

#include <cstddef>
#include <memory>
#include <string>

#include "platform/error.h"

namespace vqrvfy::cli {

class Sha256 {
 public:
  Sha256();
  // Feeds the next piece. After a failure it does nothing: Finish says why.
  void Update(const void* data, size_t size);
  // The digest as 64 lower-case hex digits in *hex. Call once, after the
  // last Update. libcrypto's reason when any step failed: a digest is never
  // made up.
  Error Finish(std::string* hex);

 private:
  void Fail(const char* step);

  struct FreeContext {
    void operator()(EVP_MD_CTX* context) const;
  };
  std::unique_ptr<EVP_MD_CTX, FreeContext> context_;
  bool finished_ = false;
  Error error_;  // the first failure
};

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_CHECK_SHA256_H_
