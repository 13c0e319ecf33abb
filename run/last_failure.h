// The failure of the process's last call that ran, kept for
// VqrvfyLastFailure (include/vqrvfy.h).
//
// Kept as the C value itself, so that keeping it never allocates (a call
// that ran out of memory is kept too), and behind a flag of its own, so that
// a host thread reading it never sees half of a call's failure. A call the
// guard refused never keeps anything: the failure of the call that ran
// stays.
#ifndef VQRVFY_RUN_LAST_FAILURE_H_
#define VQRVFY_RUN_LAST_FAILURE_H_

#include <cstdint>

#include "failure/failure.h"
#include "vqrvfy.h"

namespace vqrvfy {

// The failure as a host sees it: the message up to its NUL, trailing
// spaces removed; texts cut to their fields.
VqrvfyFailure ToHostFailure(const Outcome& outcome) noexcept;

// Keeps a call's failure (nothing: it did not fail) as the last.
void KeepLastFailure(const Outcome& outcome) noexcept;
// Keeps VQRVFY_FAILURE_OUT_OF_MEMORY for a call that could not finish.
void KeepOutOfMemory() noexcept;

// Fills *out as VqrvfyLastFailure promises; its return value.
int32_t CopyLastFailure(VqrvfyFailure* out) noexcept;

}  // namespace vqrvfy

#endif  // VQRVFY_RUN_LAST_FAILURE_H_
