/*
 * Works through the ledger's open attempts one by one, building one line of text for each. An
 * attempt's start line gives its target and first name, and later ledger lines may add more names.
 * Where the recorded target matches the current one, each name goes to RemoveLeftover; elsewhere
 * it is only named in the text. The text then goes both to the caller and into an abandoned line
 * in the ledger.
 */
#include "cli/submit/leftovers.h"

#include "cli/credentials/server.h"
#include "cli/submit/receipt_json.h"

namespace vqrvfy::cli {
namespace {

// A missing key, a null and a value of another type all read as empty, so callers have one case to
// test.
std::string Text(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Every name the attempt may have written: its first temporary, those its
// ledger lines added, or, sent straight, the remote name itself.
std::vector<std::string> NamesOf(const Json& start, const std::vector<Json>& ledger) {
  const std::string attempt = Text(start, "attempt");
  std::vector<std::string> names;
  if (!Text(start, "temporary").empty()) names.push_back(Text(start, "temporary"));
  for (const Json& line : ledger) {
    // The ledger mixes lines of many attempts; only temporaries carrying this attempt's id are
    // taken.
    if (Text(line, "event") == "temporary" && Text(line, "attempt") == attempt &&
        !Text(line, "temporary").empty()) {
      names.push_back(Text(line, "temporary"));
    }
  }
  // The remote name counts only when no temporary was recorded: with temporaries a and b the
  // result is a and b, without the remote name.
  if (names.empty() && !Text(start, "remote").empty()) names.push_back(Text(start, "remote"));
  return names;
}

// A user missing on either side matches any user: none against bob is the same target, alice
// against bob is not.
bool SameTarget(const SendTarget& a, const SendTarget& b) {
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port &&
         a.folder == b.folder && (a.user.empty() || b.user.empty() || a.user == b.user);
}

}  // namespace

Error SettleOpenAttempts(ReceiptStore* store, const SendTarget& target, const Login& login,
                         bool require_tls, int deadline_seconds,
                         std::vector<std::string>* said) {
  std::vector<Json> starts, ledger;
  if (Error e = store->OpenAttempts(&starts)) return e;
  if (starts.empty()) return std::nullopt;
  if (Error e = store->ReadLedger(&ledger)) return e;
  for (const Json& start : starts) {
    const std::string attempt = Text(start, "attempt");
    const std::string url = Text(start, "target");
    const bool straight = start.value("no_rename", false);
    std::string line = "attempt " + attempt + " (" + Text(start, "time") + ", to " + url +
                       ") never ended";
    SendTarget earlier;
    Server none;
    // ParseSendTarget returns an error, so the negation means the URL was understood. One that
    // does not parse counts as out of reach, and its names are only reported.
    const bool reachable = !ParseSendTarget(url, none, false, &earlier) &&
                           SameTarget(earlier, target);
    bool all_removed = true;
    for (const std::string& name : NamesOf(start, ledger)) {
      if (!reachable) {
        line += "; " + name + " may be left there: remove it by hand if it is";
        all_removed = false;
        continue;
      }
      // A straight send's partial file is removed only while it is shorter
      // than the whole: a complete one may be what the agency received.
      const uint64_t below = straight ? start.value("size", uint64_t{0}) : 0;
      // A start line without a size reads as 0, which RemoveFromFolder takes as no limit at all.
      // Stopping here keeps a complete straight file from being deleted.
      if (straight && below == 0) {
        line += "; " + name + " left as it is (its size is not known)";
        all_removed = false;
        continue;
      }
      // The deadline is counted anew for each name, so several names can together take longer than
      // deadline_seconds.
      RemoveOutcome r = RemoveLeftover(
          target, login.password, require_tls, name, below,
          SendClock::now() + std::chrono::seconds(deadline_seconds));
      line += "; " + r.said;
      // A name that is already absent counts as removed, since nothing is left to clean up.
      all_removed = all_removed && (r.removed || r.absent);
    }
    said->push_back(line);
    // Written inside the loop, so when the third attempt fails here the first two are already
    // recorded.
    if (Error e = store->AppendToLedger(LedgerAbandoned(attempt, UtcTimestamp(),
                                                        all_removed, line))) {
      return e;
    }
  }
  return std::nullopt;
}

}  // namespace vqrvfy::cli
