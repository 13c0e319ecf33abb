// What went wrong, said in words an operator can act on, or nothing: the
// one form in which the FTP clients and the command hand a failure up.
// Below it the platform speaks IoResult and the record files their
// two-character FileStatus; a run's steps return a Failure.
#ifndef VQRVFY_PLATFORM_ERROR_H_
#define VQRVFY_PLATFORM_ERROR_H_

#include <optional>
#include <string>

namespace vqrvfy {

// Empty when the operation succeeded.
using Error = std::optional<std::string>;

}  // namespace vqrvfy

#endif  // VQRVFY_PLATFORM_ERROR_H_
