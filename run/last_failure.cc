#include "run/last_failure.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "layout/field.h"

namespace vqrvfy {
namespace {

// The struct's first form: every field up to the message. A host's struct
// is never shorter.
static_assert(offsetof(VqrvfyFailure, failure) == 4 && offsetof(VqrvfyFailure, file) == 8 &&
              offsetof(VqrvfyFailure, record) == 12 && offsetof(VqrvfyFailure, status) == 16 &&
              offsetof(VqrvfyFailure, reason) == 20 && offsetof(VqrvfyFailure, message) == 276);
constexpr uint32_t kFirstFormSize = 2324;
static_assert(sizeof(VqrvfyFailure) == kFirstFormSize);

// Copies as much of `text` as fits with its NUL.
template <size_t N>
void Put(char (&field)[N], std::string_view text) {
  size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

VqrvfyFailure NoFailure() noexcept {
  VqrvfyFailure f;
  std::memset(&f, 0, sizeof f);
  f.size = sizeof f;
  Put(f.status, "00");
  return f;
}

VqrvfyFailure g_last = NoFailure();
std::atomic_flag g_in_use;  // clear from the start (C++20)

// Held for a copy of g_last alone: never across anything that could wait.
class Hold {
 public:
  Hold() noexcept {
    while (g_in_use.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Hold() { g_in_use.clear(std::memory_order_release); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
};

void Keep(const VqrvfyFailure& f) noexcept {
  Hold hold;
  g_last = f;
}

}  // namespace

VqrvfyFailure ToHostFailure(const Outcome& outcome) noexcept {
  VqrvfyFailure f = NoFailure();
  if (!outcome) return f;
  f.failure = int32_t(outcome->problem);
  f.file = int32_t(outcome->file);
  f.record = outcome->record < UINT32_MAX ? uint32_t(outcome->record) : UINT32_MAX;
  Put(f.status, outcome->status.text());
  Put(f.reason, outcome->reason);
  // As the dialog shows it, and as a handler receives it.
  Put(f.message, TrimRight(TextOf(outcome->text.data(), outcome->text.size())));
  return f;
}

void KeepLastFailure(const Outcome& outcome) noexcept { Keep(ToHostFailure(outcome)); }

void KeepOutOfMemory() noexcept {
  VqrvfyFailure f = NoFailure();
  f.failure = VQRVFY_FAILURE_OUT_OF_MEMORY;
  Keep(f);
}

int32_t CopyLastFailure(VqrvfyFailure* out) noexcept {
  if (out == nullptr || out->size < kFirstFormSize) return -1;
  const uint32_t filled = out->size < sizeof(VqrvfyFailure) ? out->size
                                                             : uint32_t(sizeof(VqrvfyFailure));
  VqrvfyFailure copy;
  {
    Hold hold;
    copy = g_last;
  }
  std::memcpy(out, &copy, filled);
  out->size = filled;
  return copy.failure;
}

}  // namespace vqrvfy
