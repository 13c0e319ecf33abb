// RECEIPTS/ledger.jsonl: one JSON line per event of an attempt, appended
// and synced as it happens, so that an attempt killed part-way is still
// seen by the next run.
#include <map>
#include <string_view>

#include "cli/receipts/folder_files.h"
#include "cli/receipts/json_shape.h"
#include "cli/receipts/receipt_shapes.h"
#include "cli/receipts/receipt_store.h"
#include "cli/receipts/receipts_folder.h"

namespace vqrvfy::cli {
namespace {

// Years of submissions (a few hundred bytes each); a ledger past it is
// moved aside and a new one begun.
constexpr size_t kMaxLedgerBytes = 64 << 20;

}  // namespace

Error ReceiptStore::AppendToLedger(const Json& line) {
  // A line the reader would skip is no record at all: refused here.
  if (Error e = LedgerLineProblem(line, /*in_order=*/true)) {
    return "the ledger line was not written: it is not in a ledger line's shape (" + *e + ")";
  }
  OwnedFd fd;
  if (Error e = OpenReceiptsFolder(folder_, /*make=*/true, &fd)) return e;
  return AppendLineAt(fd.get(), folder_, kLedgerName, JsonLine(line) + "\n");
}

Error ReceiptStore::ReadLedger(std::vector<Json>* lines, int* unreadable) const {
  lines->clear();
  if (unreadable != nullptr) *unreadable = 0;
  OwnedFd fd;
  bool missing = false;
  if (Error e = OpenReceiptsFolder(folder_, /*make=*/false, &fd, &missing)) return e;
  if (missing) return std::nullopt;
  std::string bytes;
  if (Error e = ReadFileAt(fd.get(), folder_, kLedgerName, kMaxLedgerBytes, &bytes, &missing)) {
    return e;
  }
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view text = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (text.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    Json line = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (line.is_discarded() || LedgerLineProblem(line, /*in_order=*/false)) {
      if (unreadable != nullptr) ++*unreadable;
      continue;
    }
    lines->push_back(std::move(line));
  }
  return std::nullopt;
}

Error ReceiptStore::OpenAttempts(std::vector<Json>* starts) const {
  starts->clear();
  std::vector<Json> lines;
  if (Error e = ReadLedger(&lines)) return e;
  // Where each attempt was last closed: an "end" or "abandoned" line.
  std::map<std::string, size_t> closed_at;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string event = TextOf(Member(lines[i], "event"));
    if (event == "end" || event == "abandoned") {
      closed_at[TextOf(Member(lines[i], "attempt"))] = i;
    }
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    if (TextOf(Member(lines[i], "event")) != "start") continue;
    auto closed = closed_at.find(TextOf(Member(lines[i], "attempt")));
    if (closed == closed_at.end() || closed->second < i) starts->push_back(lines[i]);
  }
  return std::nullopt;
}

}  // namespace vqrvfy::cli
