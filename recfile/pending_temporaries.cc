/*
 * Each slot's atomic state goes from kFree through kFilling to kPending and back, so removal takes
 * up only paths copied whole.
 */
#include "recfile/pending_temporaries.h"

#include <atomic>
#include <cstring>

#include "platform/platform.h"

namespace vqrvfy {
namespace {

// A run writes at most the settings rewrite, the FEIN table and the upload
// file at once.
constexpr int kSlots = 4;
// Counts the closing NUL: 1023 bytes fit, 1024 do not.
constexpr size_t kMaxPath = 1024;

enum State : int { kFree, kFilling, kPending };

struct Slot {
  std::atomic<int> state{kFree};
  char path[kMaxPath];
};
Slot g_slots[kSlots];

}  // namespace

int NotePendingTemporary(const std::string& path) {
  if (path.size() >= kMaxPath) return -1;
  for (int i = 0; i < kSlots; ++i) {
    // Set afresh each turn, since a failed exchange overwrites it with the state found.
    int free = kFree;
    if (!g_slots[i].state.compare_exchange_strong(free, kFilling)) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].state.store(kPending);
    return i;
  }
  return -1;
}

void ForgetPendingTemporary(int slot) {
  if (slot >= 0 && slot < kSlots) g_slots[slot].state.store(kFree);
}

int RemovePendingTemporaries() {
  int removed = 0;
  for (Slot& s : g_slots) {
    int pending = kPending;
    // Once claimed, the slot is skipped by an overlapping removal.
    if (!s.state.compare_exchange_strong(pending, kFilling)) continue;
    if (RemoveNameNow(s.path)) ++removed;
    // Freed even when the removal failed, so that name is not retried.
    s.state.store(kFree);
  }
  return removed;
}

}  // namespace vqrvfy
