/*
 * Gives the ways of sending one escape for names, one interrupt test and one reset to failure.
 */
#include "cli/submit/send/failed_send.h"

#include "common/chars/spellings.h"

namespace vqrvfy::cli {

std::string Shown(const std::string& name) { return Escaped(name, kOutsideSpelling); }

bool InterruptSet(const SendRequest& r) {
  return r.interrupted != nullptr && r.interrupted->load() != 0;
}

// Byte counts, replies and the list of temporaries stay as they were.
void MarkFailed(const SendRequest& r, const std::string& why, SendOutcome* out) {
  out->sent = out->proven = out->renamed = false;
  out->proof = Proof::kNone;
  out->temporary.clear();
  out->error = why;
  if (InterruptSet(r)) out->interrupted_by = r.interrupted->load();
}

}  // namespace vqrvfy::cli
