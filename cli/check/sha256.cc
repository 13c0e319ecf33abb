/*
 * Feeds data to one libcrypto digest context and turns the finished digest into hex text. The
 * state that ties the steps together is error_: the first failure is stored there, later calls
 * then make no digest call, and Finish hands it back. That also covers a context that could not be
 * made, since its null pointer never reaches a digest call.
 */
#include "cli/check/sha256.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include "common/chars/ascii.h"

namespace vqrvfy::cli {

void Sha256::FreeContext::operator()(EVP_MD_CTX* context) const {
  EVP_MD_CTX_free(context);
}

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  if (!context_) {
    Fail("EVP_MD_CTX_new");
  } else if (EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
    Fail("EVP_DigestInit_ex");
  }
}

void Sha256::Update(const void* data, size_t size) {
  if (error_) return;
  if (finished_) {
    error_ = "SHA-256: more data after the digest was taken";
    return;
  }
  if (size > 0 && EVP_DigestUpdate(context_.get(), data, size) != 1) {
    Fail("EVP_DigestUpdate");
  }
}

Error Sha256::Finish(std::string* hex) {
  hex->clear();
  // An earlier error stays, so a second call after a failure still gives the first cause.
  if (!error_ && finished_) error_ = "SHA-256: the digest was taken already";
  finished_ = true;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!error_ && EVP_DigestFinal_ex(context_.get(), digest, &length) != 1) {
    Fail("EVP_DigestFinal_ex");
  }
  if (!error_ && length != 32) {
    error_ = "SHA-256: libcrypto gave a digest of " + std::to_string(length) + " bytes";
  }
  if (error_) return error_;
  *hex = HexBytes(std::string_view(reinterpret_cast<const char*>(digest), length),
                  HexCase::kLower);
  return std::nullopt;
}

// Keeps libcrypto's reason: its error queue is per thread and would be
// overwritten by the next failure.
void Sha256::Fail(const char* step) {
  char reason[256] = "no reason given";
  if (unsigned long code = ERR_get_error(); code != 0) {
    ERR_error_string_n(code, reason, sizeof reason);
  }
  // Drops what else this failure queued, so that a later failure is not given its reason.
  ERR_clear_error();
  error_ = std::string("SHA-256: ") + step + " failed (" + reason + ")";
}

}  // namespace vqrvfy::cli
