/*
 * Turns receipts and ledger lines into the JSON rows that the listing prints. UnfinishedAttempts
 * walks the ledger once and gathers, per attempt, pointers to the lines that matter. It then drops
 * the attempts that ended proven or with a receipt, has Row build the rest, and sorts them by
 * time. Those pointers lead into the caller's vector, so the rows copy what they need before the
 * function returns. ReceiptRow shortens one receipt and adds ProofProblem's verdict, and Texted
 * cleans the strings of a whole value.
 */
#include "cli/receipts/receipts_list.h"

#include <algorithm>
#include <map>
#include <string>

#include "cli/receipts/json_shape.h"
#include "cli/receipts/receipt_shapes.h"

namespace vqrvfy::cli {
namespace {

// The lines of one attempt that the list reads.
struct Attempt {
  // These point into the caller's ledger and stay null where the attempt has no such line. If an
  // event is repeated, the later line wins.
  const Json* start = nullptr;
  const Json* end = nullptr;
  const Json* abandoned = nullptr;
  const Json* refused = nullptr;
  // Set by any line of the attempt, whatever its event, so the row's time is that of its latest
  // entry.
  const Json* last = nullptr;
};

// A text of `line` or null: the ledger's own values, and a refusal's
// extra keys only where they are strings.
Json TextOrNull(const Json* line, std::string_view key) {
  // Row passes lines that may not exist, so a null line gives a null value and not a failure.
  if (line == nullptr) return nullptr;
  const Json& value = Member(*line, key);
  return value.is_string() ? JsonText(value.get<std::string>()) : Json(nullptr);
}

Json Row(const std::string& id, const Attempt& a) {
  Json row;
  row["attempt"] = JsonText(id);
  row["time"] = TextOrNull(a.last, "time");
  // A refused attempt may have no start line; the refusal then supplies the data file and the
  // target, if it names them.
  const Json* about = a.start != nullptr ? a.start : a.refused;
  row["started"] = TextOrNull(a.start, "time");
  row["data_file"] = TextOrNull(about, "data_file");
  row["target"] = TextOrNull(about, "target");
  row["abandoned"] = nullptr;
  // The order of the branches decides: an end outranks a refusal, and only an attempt with neither
  // has "never ended". An abandoned line beside an end is not shown.
  if (a.end != nullptr) {
    row["state"] = TextOrNull(a.end, "outcome");
    row["reason"] = TextOrNull(a.end, "reason");
    row["sent"] = Member(*a.end, "sent");
  } else if (a.refused != nullptr) {
    row["state"] = "refused";
    row["reason"] = TextOrNull(a.refused, "reason");
    row["sent"] = false;
  } else {
    row["state"] = "never ended";
    row["reason"] = nullptr;
    row["sent"] = nullptr;
    if (a.abandoned != nullptr) {
      Json abandoned;
      abandoned["time"] = TextOrNull(a.abandoned, "time");
      abandoned["temporary_removed"] = Member(*a.abandoned, "temporary_removed");
      abandoned["said"] = TextOrNull(a.abandoned, "said");
      row["abandoned"] = abandoned;
    }
  }
  // The keys in the order the schema lists them.
  Json ordered;
  for (const char* key : {"attempt", "time", "state", "started", "data_file", "target",
                          "reason", "sent", "abandoned"}) {
    ordered[key] = row[key];
  }
  return ordered;
}

}  // namespace

Json ReceiptRow(const Json& r) {
  const Json& data = Member(r, "data_file");
  const Json& staged = Member(r, "staged_file");
  Json row;
  row["id"] = JsonText(TextOf(Member(r, "id")));
  row["ended"] = JsonText(TextOf(Member(r, "ended")));
  row["started"] = JsonText(TextOf(Member(r, "started")));
  row["data_file"] = JsonText(TextOf(Member(data, "path")));
  // Records and size are copied as they stand to remain numbers, so a reader must check the type
  // first. Both are the staged file's: the sample gives 2500, not the data file's 2480.
  row["records"] = Member(staged, "records");
  row["size"] = Member(staged, "size");
  row["target"] = JsonText(TextOf(Member(Member(r, "target"), "url")));
  row["proof"] = JsonText(TextOf(Member(r, "proof")));
  row["figures_agree"] = !ProofProblem(r).has_value();
  return row;
}

Json UnfinishedAttempts(const std::vector<Json>& ledger) {
  std::map<std::string, Attempt> attempts;
  std::vector<std::string> order;  // newest last line first, below
  for (const Json& line : ledger) {
    const std::string id = TextOf(Member(line, "attempt"));
    auto [at, added] = attempts.try_emplace(id);
    // Each ID enters `order` once, at its first line; later lines only update the Attempt already
    // in the map.
    if (added) order.push_back(id);
    Attempt& a = at->second;
    const std::string event = TextOf(Member(line, "event"));
    if (event == "start") a.start = &line;
    else if (event == "end") a.end = &line;
    else if (event == "abandoned") a.abandoned = &line;
    else if (event == "refused") a.refused = &line;
    a.last = &line;
  }
  std::vector<Json> rows;
  // From the ledger's end: of two rows of the same second, the later line
  // comes first.
  for (auto id = order.rbegin(); id != order.rend(); ++id) {
    const Attempt& a = attempts[*id];
    // Ended proven, or accepted unproven: its receipt is listed instead.
    if (a.end != nullptr && (TextOf(Member(*a.end, "outcome")) == "proven" ||
                             !Member(*a.end, "receipt").is_null())) {
      continue;
    }
    rows.push_back(Row(*id, a));
  }
  // Times compare as text, which matches time order for the fixed-width UTC form
  // 2026-12-15T12:00:00Z. The sort must be stable, or rows of the same second would lose the order
  // the loop above gave them.
  std::stable_sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
    return TextOf(a["time"]) > TextOf(b["time"]);
  });
  return Json(rows);
}

Json Texted(const Json& value) {
  if (value.is_string()) return JsonText(value.get<std::string>());
  if (value.is_array()) {
    Json out = Json::array();
    for (const Json& item : value) out.push_back(Texted(item));
    return out;
  }
  if (value.is_object()) {
    Json out = Json::object();
    for (const auto& [key, item] : value.items()) {
      // Keys are passed through JsonText as well as values. If two keys came out alike, the later
      // one would replace the earlier.
      out[JsonText(key).get<std::string>()] = Texted(item);
    }
    return out;
  }
  // Numbers, booleans and null hold no text and are returned unchanged.
  return value;
}

}  // namespace vqrvfy::cli
