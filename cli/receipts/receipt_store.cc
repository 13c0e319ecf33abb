#include "cli/receipts/receipt_store.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/receipts/attempt_id.h"
#include "cli/receipts/folder_files.h"
#include "cli/receipts/json_shape.h"
#include "cli/receipts/receipt_shapes.h"
#include "cli/receipts/receipts_folder.h"

namespace vqrvfy::cli {
namespace {

constexpr char kJson[] = ".json";
constexpr char kText[] = ".txt";
// Far more than any receipt holds (the module's log is a few lines).
constexpr size_t kMaxReceiptBytes = 4 << 20;

// The IDs of the receipts in the folder: the names ID.json, nothing else
// (a temporary left by a crash, the text forms, the ledger).
Error ReceiptIds(int dir_fd, const std::string& folder, std::vector<std::string>* ids) {
  const int copy = ::dup(dir_fd);
  DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
  if (dir == nullptr) {
    const int error = errno;
    if (copy >= 0) ::close(copy);
    return "cannot list " + folder + ": " + std::strerror(error);
  }
  const size_t suffix = sizeof kJson - 1;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() > suffix && name.ends_with(kJson) &&
        IsAttemptId(name.substr(0, name.size() - suffix))) {
      ids->emplace_back(name.substr(0, name.size() - suffix));
    }
  }
  ::closedir(dir);
  return std::nullopt;
}

// Reads RECEIPTS/<id>.json as a receipt: its JSON parses, has a receipt's
// shape, and names itself.
Error ReadOne(int dir_fd, const std::string& folder, const std::string& id, Json* receipt,
              bool* missing) {
  std::string bytes;
  const std::string name = id + kJson;
  if (Error e = ReadFileAt(dir_fd, folder, name, kMaxReceiptBytes, &bytes, missing)) return e;
  if (*missing) return std::nullopt;
  const std::string path = folder + "/" + name;
  *receipt = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (receipt->is_discarded()) return path + " is not JSON";
  if (Error e = ReceiptShapeProblem(*receipt, /*in_order=*/false)) {
    return path + " is not a receipt: " + *e;
  }
  if (Member(*receipt, "id") != id) return path + " names another receipt in its \"id\"";
  return std::nullopt;
}

// Newest first: by the time the receipt was made, then by its ID (the
// start's time, then a random part).
void NewestFirst(std::vector<Json>* receipts) {
  std::stable_sort(receipts->begin(), receipts->end(), [](const Json& a, const Json& b) {
    return std::pair(TextOf(Member(a, "ended")), TextOf(Member(a, "id"))) >
           std::pair(TextOf(Member(b, "ended")), TextOf(Member(b, "id")));
  });
}

}  // namespace

ReceiptStore::ReceiptStore(std::string work_dir)
    : work_dir_(std::move(work_dir)), folder_(work_dir_ + "/" + kReceiptsFolder) {}

Error ReceiptStore::Open() {
  OwnedFd fd;
  return OpenReceiptsFolder(folder_, /*make=*/true, &fd);
}

Error ReceiptStore::WriteReceipt(const Json& receipt, std::string* json_path,
                                 std::string* text_path) {
  // What is written here is what every later read takes, and nothing else.
  if (Error e = ReceiptShapeProblem(receipt, /*in_order=*/true)) {
    return "the receipt was not written: it is not in a receipt's shape (" + *e + ")";
  }
  // A receipt says its file was proven: only where its own figures say so.
  if (Error e = ProofProblem(receipt)) {
    return "the receipt was not written: its figures do not bear its proof out (" + *e + ")";
  }
  const std::string id = receipt["id"].get<std::string>();
  OwnedFd fd;
  if (Error e = OpenReceiptsFolder(folder_, /*make=*/true, &fd)) return e;
  // The text first: a receipt is there once its JSON is.
  if (Error e = ReplaceFileAt(fd.get(), folder_, id + kText, ReceiptText(receipt))) return e;
  if (Error e = ReplaceFileAt(fd.get(), folder_, id + kJson, JsonLine(receipt) + "\n")) {
    return e;
  }
  if (Error e = SyncFolder(fd.get(), folder_)) return e;
  if (json_path != nullptr) *json_path = folder_ + "/" + id + kJson;
  if (text_path != nullptr) *text_path = folder_ + "/" + id + kText;
  return std::nullopt;
}

Error ReceiptStore::ReadReceipts(std::vector<Json>* receipts) const {
  std::vector<std::string> unreadable;
  return ReadReceipts(receipts, &unreadable);
}

Error ReceiptStore::ReadReceipts(std::vector<Json>* receipts,
                                 std::vector<std::string>* unreadable) const {
  receipts->clear();
  unreadable->clear();
  OwnedFd fd;
  bool missing = false;
  if (Error e = OpenReceiptsFolder(folder_, /*make=*/false, &fd, &missing)) return e;
  if (missing) return std::nullopt;
  std::vector<std::string> ids;
  if (Error e = ReceiptIds(fd.get(), folder_, &ids)) return e;
  std::sort(ids.begin(), ids.end());
  for (const std::string& id : ids) {
    Json receipt;
    bool gone = false;
    if (Error e = ReadOne(fd.get(), folder_, id, &receipt, &gone)) {
      unreadable->push_back(*e);
    } else if (!gone) {
      receipts->push_back(std::move(receipt));
    }
  }
  NewestFirst(receipts);
  return std::nullopt;
}

Error ReceiptStore::ReadReceipt(const std::string& id, Json* receipt, bool* missing) const {
  *missing = false;
  if (!IsAttemptId(id)) return "'" + id + "' is no receipt ID (as 20261215T071043Z-1a2b3c4d)";
  OwnedFd fd;
  if (Error e = OpenReceiptsFolder(folder_, /*make=*/false, &fd, missing)) return e;
  if (*missing) return std::nullopt;
  return ReadOne(fd.get(), folder_, id, receipt, missing);
}

bool ReceiptStore::FindProvenReceipt(const std::string& staged_sha256,
                                     const std::string& target_url, Json* receipt) const {
  std::vector<Json> receipts;
  if (ReadReceipts(&receipts)) return false;
  for (Json& r : receipts) {
    // One whose figures do not bear its proof out proves nothing.
    if (Member(Member(r, "staged_file"), "sha256") == staged_sha256 &&
        Member(Member(r, "target"), "url") == target_url && !ProofProblem(r)) {
      *receipt = std::move(r);
      return true;
    }
  }
  return false;
}

}  // namespace vqrvfy::cli
