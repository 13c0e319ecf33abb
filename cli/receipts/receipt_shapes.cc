#include "cli/receipts/receipt_shapes.h"

#include <string>
#include <vector>

#include "cli/receipts/json_shape.h"

namespace vqrvfy::cli {
namespace {

using enum Kind;

constexpr std::string_view kMethods[] = {"ftp", "copy"};
constexpr std::string_view kSchemes[] = {"ftp", "ftps", "file"};
constexpr std::string_view kProofs[] = {"size", "size and SHA-256 from the server",
                                        "none (accepted with --accept-unproven)"};
constexpr std::string_view kOutcomes[] = {"proven", "sent, not proven", "failed",
                                          "interrupted"};

constexpr KeyShape kDataFile[] = {
    {"path", kText}, {"size", kCount}, {"sha256", kSha256}};
constexpr KeyShape kStagedFile[] = {
    {"path", kText}, {"size", kCount}, {"records", kCount}, {"sha256", kSha256}};
constexpr KeyShape kModule[] = {{"result", kText}, {"summary", kTexts}, {"log", kTexts}};
constexpr KeyShape kTarget[] = {
    {"method", kText, false, kMethods}, {"scheme", kText, false, kSchemes},
    {"host", kText}, {"port", kPort, true}, {"folder", kText}, {"user", kText},
    {"url", kUrl}};
constexpr KeyShape kTls[] = {{"version", kText}, {"cipher", kText}};

constexpr KeyShape kReceipt[] = {
    {"schema_version", kVersion},
    {"id", kAttemptId},
    {"started", kTime},
    {"ended", kTime},
    {"data_file", kObject, false, {}, kDataFile},
    {"staged_file", kObject, false, {}, kStagedFile},
    {"module", kObject, false, {}, kModule},
    {"target", kObject, false, {}, kTarget},
    {"remote", kText},
    {"temporary", kText, true},
    {"tls", kObject, false, {}, kTls},
    {"proof", kText, false, kProofs},
    {"bytes_sent", kCount},
    {"sha256_sent", kSha256},
    {"server_size", kCount, true},
    {"server_sha256", kSha256, true},
    {"attempts", kCount},
    {"server_replies", kTexts},
};

// Every line opens with these four.
constexpr KeyShape kLedgerHead[] = {
    {"schema_version", kVersion}, {"event", kText}, {"attempt", kAttemptId}, {"time", kTime}};

constexpr KeyShape kStartKeys[] = {
    {"data_file", kText}, {"staged_sha256", kSha256}, {"size", kCount}, {"target", kUrl},
    {"remote", kText},    {"temporary", kText, true}, {"no_rename", kFlag}};
constexpr KeyShape kTemporaryKeys[] = {{"temporary", kText}};
constexpr KeyShape kEndKeys[] = {
    {"outcome", kText, false, kOutcomes}, {"sent", kFlag}, {"proven", kFlag},
    {"receipt", kAttemptId, true},        {"reason", kText, true}};
constexpr KeyShape kAbandonedKeys[] = {{"temporary_removed", kFlag}, {"said", kText}};
constexpr KeyShape kRefusedKeys[] = {{"reason", kText}};

struct EventShape {
  std::string_view event;
  std::span<const KeyShape> keys;
  bool open;
};

// A "refused" line may say more about what was not sent.
constexpr EventShape kEvents[] = {
    {"start", kStartKeys, false},       {"temporary", kTemporaryKeys, false},
    {"end", kEndKeys, false},           {"abandoned", kAbandonedKeys, false},
    {"refused", kRefusedKeys, true},
};

}  // namespace

Error ReceiptShapeProblem(const Json& receipt, bool in_order) {
  return ShapeProblem(receipt, {kReceipt}, in_order);
}

Error ProofProblem(const Json& receipt) {
  const Json& staged = Member(receipt, "staged_file");
  const Json& size = Member(staged, "size");
  const Json& sha256 = Member(staged, "sha256");
  const std::string proof = TextOf(Member(receipt, "proof"));
  std::vector<std::string> wrong;
  if (Member(receipt, "bytes_sent") != size) {
    wrong.push_back("the bytes sent are not the staged file's size");
  }
  if (Member(receipt, "sha256_sent") != sha256) {
    wrong.push_back("the SHA-256 of the bytes sent is not the staged file's");
  }
  if (proof == kProofs[0] || proof == kProofs[1]) {
    if (Member(receipt, "server_size") != size) {
      wrong.push_back("the server's size is not the staged file's");
    }
  }
  if (proof == kProofs[1] && Member(receipt, "server_sha256") != sha256) {
    wrong.push_back("the server's SHA-256 is not the staged file's");
  }
  if (wrong.empty()) return std::nullopt;
  std::string text;
  for (const std::string& w : wrong) text += (text.empty() ? "" : "; ") + w;
  return text;
}

Error LedgerLineProblem(const Json& line, bool in_order) {
  if (!line.is_object()) return "not an object";
  auto event = line.find("event");
  if (event == line.end() || !event->is_string()) return "no \"event\"";
  for (const EventShape& e : kEvents) {
    if (*event == e.event) return ShapeProblem(line, {kLedgerHead, e.keys}, in_order, e.open);
  }
  return "an event of no known kind";
}

}  // namespace vqrvfy::cli
