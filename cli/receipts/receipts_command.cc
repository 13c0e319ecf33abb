/*
 * Lists the receipts and unfinished attempts of a working folder, or shows one receipt, as text or
 * as JSON. RunReceipts enters the folder, builds a ReceiptStore on it and hands over to Show or
 * List. List fills one Listing from the receipt files and the ledger, and the text and JSON
 * printers both draw on it, so they report the same rows. Values in the text listing go through
 * Shown, those in JSON through JsonText or Texted. A receipt file or ledger line that cannot be
 * read is reported without changing the exit status, while an Error from the store ends the
 * command.
 */
#include "cli/receipts/receipts_command.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/files/work_dir.h"
#include "cli/output/json_output.h"
#include "cli/output/report.h"
#include "cli/receipts/attempt_id.h"
#include "cli/receipts/json_shape.h"
#include "cli/receipts/receipt_store.h"
#include "cli/receipts/receipts_list.h"
#include "cli/terminal/terminal_text.h"
#include "layout/digits.h"

namespace vqrvfy::cli {
namespace {

// What the listing read, and what it could not.
struct Listing {
  // Kept in the order ReadReceipts gives. Nothing here sorts them, so the heading "newest first"
  // rests on that order.
  std::vector<Json> receipts;
  std::vector<std::string> unreadable;  // a reason per receipt file
  // The rows of UnfinishedAttempts. Each has its full set of keys, null where nothing is known,
  // which is what lets the printers use [] on a const row.
  Json attempts;
  int unreadable_lines = 0;
};

std::string Plural(size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Everything shown on the terminal comes from files: one line each,
// control characters escaped.
class Shown {
 public:
  // The terminal is asked once per Shown, so one listing is escaped by one rule from start to end.
  Shown() : utf8_(TerminalTakesUtf8()) {}
  std::string operator()(const Json& value) const { return OperatorText(TextOf(value), utf8_); }
  std::string operator()(const std::string& text) const { return OperatorText(text, utf8_); }
  bool utf8() const { return utf8_; }

 private:
  bool utf8_;
};

void PrintReceipts(const Shown& shown, const std::string& work_dir, const Listing& l) {
  if (l.receipts.empty()) {
    struct stat st;
    // lstat does not follow a link, so whatever has the name counts as there, even a link that
    // leads nowhere; only the hint in brackets depends on it.
    const bool there = ::lstat((work_dir + "/" + kReceiptsFolder).c_str(), &st) == 0;
    std::printf("No receipts yet in %s%s.\n", shown(work_dir).c_str(),
                there ? "" : " (it has no RECEIPTS/ folder)");
    return;
  }
  std::printf("Receipts in %s/%s, newest first:\n", shown(work_dir).c_str(), kReceiptsFolder);
  for (const Json& r : l.receipts) {
    const Json row = ReceiptRow(r);
    // The strings behind these c_str() pointers are temporaries that live until the printf
    // statement ends. Storing the pointers in variables first would leave them dangling. A record
    // count that is not a number prints as "?".
    std::printf("  %s  %s  %s (%s records)\n", shown(row["ended"]).c_str(),
                shown(row["id"]).c_str(), shown(row["data_file"]).c_str(),
                row["records"].is_number()
                    ? GroupedNumber(row["records"].get<uint64_t>()).c_str()
                    : "?");
    std::printf("      to %s; proof: %s%s\n", shown(row["target"]).c_str(),
                shown(row["proof"]).c_str(),
                row["figures_agree"] == true ? "" : " (its figures disagree: see show)");
  }
}

// Joins the state and the reason, as in "failed: 530 Login incorrect.". An attempt that never
// ended has a null reason, so its line stops after the bracket. The state is compared as stored
// and printed escaped.
std::string AttemptLine(const Shown& shown, const Json& a) {
  const std::string state = TextOf(a["state"]);
  std::string what = shown(a["state"]);
  if (state == "never ended") what += " (killed, or still running)";
  if (a["reason"].is_string()) what += ": " + shown(a["reason"]);
  return what;
}

void PrintAttempts(const Shown& shown, const Listing& l) {
  if (l.attempts.empty()) return;
  std::printf("Attempts that failed or never ended, newest first:\n");
  for (const Json& a : l.attempts) {
    std::printf("  %s  %s  %s\n", shown(a["time"]).c_str(), shown(a["attempt"]).c_str(),
                AttemptLine(shown, a).c_str());
    // The row's data_file is null when neither a start nor a refusal gave one as a string.
    std::string what = a["data_file"].is_string() ? shown(a["data_file"]) : "(file unknown)";
    if (a["target"].is_string()) what += " to " + shown(a["target"]);
    const Json& abandoned = a["abandoned"];
    // An object is here only when the attempt has neither an end nor a refusal and a later submit
    // recorded cleaning up after it.
    if (abandoned.is_object()) {
      what += "; a later submit cleaned up at " + shown(abandoned["time"]) + ": " +
              shown(abandoned["said"]);
    }
    std::printf("      %s\n", what.c_str());
  }
}

void PrintList(const std::string& work_dir, const Listing& l) {
  const Shown shown;
  PrintReceipts(shown, work_dir, l);
  PrintAttempts(shown, l);
  if (!l.unreadable.empty()) {
    std::printf("Note: %s could not be read:\n",
                Plural(l.unreadable.size(), "receipt", "receipts").c_str());
    for (const std::string& why : l.unreadable) std::printf("  %s\n", shown(why).c_str());
  }
  if (l.unreadable_lines > 0) {
    std::printf("Note: %s could not be read.\n",
                Plural(size_t(l.unreadable_lines), "ledger line", "ledger lines").c_str());
  }
  // The hint needs an ID to take from the list, so it is left out when no receipt was printed.
  if (!l.receipts.empty()) std::printf("'vqrvfy receipts show ID' shows one receipt whole.\n");
}

void PrintListJson(const ReceiptStore& store, const Listing& l) {
  Json j;
  j["folder"] = JsonText(store.folder());
  // Starts as an array so that an empty list prints as [] and not as null.
  Json rows = Json::array();
  for (const Json& r : l.receipts) rows.push_back(ReceiptRow(r));
  j["receipts"] = rows;
  j["attempts"] = l.attempts;
  Json unreadable = Json::array();
  for (const std::string& why : l.unreadable) unreadable.push_back(JsonText(why));
  j["unreadable_receipts"] = unreadable;
  j["unreadable_ledger_lines"] = l.unreadable_lines;
  j["exit_status"] = kExitOk;
  PrintJson(j);
}

int List(const ReceiptStore& store, const std::string& work_dir, bool json) {
  Listing l;
  // Both reads finish before anything is printed, so an error does not follow half a listing and
  // --json gives either the error or the list. Single bad files and lines do not come this way:
  // they go into l.unreadable and l.unreadable_lines.
  if (Error e = store.ReadReceipts(&l.receipts, &l.unreadable)) {
    return ReportError(kExitFailed, *e, json);
  }
  std::vector<Json> lines;
  if (Error e = store.ReadLedger(&lines, &l.unreadable_lines)) {
    return ReportError(kExitFailed, *e, json);
  }
  l.attempts = UnfinishedAttempts(lines);
  if (json) PrintListJson(store, l);
  else PrintList(work_dir, l);
  return kExitOk;
}

// Where there is no receipt of that ID, what the ledger knows of the
// attempt.
std::string NoReceipt(const ReceiptStore& store, const std::string& id) {
  std::string why = "there is no receipt " + id + " in " + store.folder();
  std::vector<Json> lines;
  // If the ledger cannot be read, the missing receipt stays the only reason given.
  if (store.ReadLedger(&lines)) return why;
  for (const Json& line : lines) {
    // Proven ends have to be looked for in the raw lines, because UnfinishedAttempts leaves those
    // attempts out.
    if (Member(line, "attempt") == id && Member(line, "outcome") == "proven") {
      return why + "; the ledger says that attempt ended proven, so its receipt file has "
                   "been moved or removed";
    }
  }
  for (const Json& a : UnfinishedAttempts(lines)) {
    if (a["attempt"] != id) continue;
    // A failed attempt adds, for example, "; the ledger has that attempt: failed (530 Login
    // incorrect.)".
    why += "; the ledger has that attempt: " + TextOf(a["state"]);
    if (a["reason"].is_string()) why += " (" + OperatorText(TextOf(a["reason"]), true) + ")";
    return why;
  }
  return why + " ('vqrvfy receipts' lists them)";
}

// An ID of the wrong shape ends with kExitUsage before the store is read; a well-formed one
// without a receipt ends with kExitFailed.
int Show(const ReceiptStore& store, const std::string& id, bool json) {
  // An ID becomes a file name: only one of the one shape is taken.
  if (!IsAttemptId(id)) {
    return ReportError(kExitUsage,
                       "'" + OperatorText(id, true) + "' is no receipt ID (IDs look like "
                       "20261215T071043Z-1a2b3c4d; 'vqrvfy receipts' lists them)",
                       json);
  }
  Json receipt;
  bool missing = false;
  // A receipt that is not there is reported through `missing` and not as an Error, so both checks
  // must pass before `receipt` is used.
  if (Error e = store.ReadReceipt(id, &receipt, &missing)) {
    return ReportError(kExitFailed, *e, json);
  }
  if (missing) return ReportError(kExitFailed, NoReceipt(store, id), json);
  if (json) {
    Json j;
    j["file"] = JsonText(store.folder() + "/" + id + ".json");
    j["receipt"] = Texted(receipt);
    j["exit_status"] = kExitOk;
    PrintJson(j);
  } else {
    // ReceiptText escapes the values itself and needs only the terminal's UTF-8 answer. fputs
    // matters here: printf would take a percent sign in a path as a format.
    std::fputs(ReceiptText(receipt, Shown().utf8()).c_str(), stdout);
  }
  return kExitOk;
}

}  // namespace

int RunReceipts(const CommandLine& cl) {
  std::string invoked_in, work_dir;
  // This fills work_dir, which the store's path is built from, so it has to come first.
  if (Error e = EnterWorkDir(cl.directory, &invoked_in, &work_dir)) {
    return ReportError(kExitFailed, *e, cl.json);
  }
  // Reading needs no lock, and nothing here writes.
  const ReceiptStore store(work_dir);
  if (cl.receipts.action == "show") return Show(store, cl.receipts.id, cl.json);
  return List(store, work_dir, cl.json);
}

}  // namespace vqrvfy::cli
