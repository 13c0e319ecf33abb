// The temporaries being written at this moment, for a host's signal
// handler to remove when it ends the process in the middle of a run: a
// killed run would otherwise leave them until the next run in the folder.
// The paths sit in fixed slots of plain bytes, so that removing them takes
// no lock and no allocation (async-signal-safe).
#ifndef VQRVFY_RECFILE_PENDING_TEMPORARIES_H_
#define VQRVFY_RECFILE_PENDING_TEMPORARIES_H_

#include <string>

namespace vqrvfy {

// Notes a temporary just created; returns its slot, or -1 when no slot is
// free or the path is too long (the temporary is then left to the next
// run's clean-up, as before).
int NotePendingTemporary(const std::string& path);
// The temporary is renamed into place or removed: no longer pending.
void ForgetPendingTemporary(int slot);
// Removes every pending temporary and forgets it. Async-signal-safe.
// Returns how many names it removed.
int RemovePendingTemporaries();

}  // namespace vqrvfy

#endif  // VQRVFY_RECFILE_PENDING_TEMPORARIES_H_
