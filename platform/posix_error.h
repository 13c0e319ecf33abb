// How an errno becomes an IoResult, shared by the POSIX platform and the
// in-memory one that models it, so that both answer a case alike.
#ifndef VQRVFY_PLATFORM_POSIX_ERROR_H_
#define VQRVFY_PLATFORM_POSIX_ERROR_H_

#include <cerrno>

#include "platform/platform.h"

namespace vqrvfy {

inline IoResult PosixError(int error) {
  IoCode code = IoCode::kOther;
  if (error == ENOENT || error == ENOTDIR) code = IoCode::kNotFound;
  if (error == EISDIR) code = IoCode::kNotRegular;
  if (error == ENOSPC || error == EDQUOT) code = IoCode::kNoSpace;
  if (error == EWOULDBLOCK) code = IoCode::kBusy;
  return {code, error};
}

}  // namespace vqrvfy

#endif  // VQRVFY_PLATFORM_POSIX_ERROR_H_
