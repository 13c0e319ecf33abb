// The size and SHA-256 of a whole file, read once.
#ifndef VQRVFY_CLI_CHECK_FILE_HASH_H_
#define VQRVFY_CLI_CHECK_FILE_HASH_H_

#include <cstdint>
#include <string>

#include "platform/error.h"

namespace vqrvfy::cli {

// The reason when the file cannot be opened or read.
Error HashFile(const std::string& path, uint64_t* size, std::string* sha256);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_CHECK_FILE_HASH_H_
