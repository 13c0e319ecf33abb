/*
 * Writes a file under a temporary name and renames it into place, and finds and removes
 * temporaries left behind. A caller runs Open, then Write as often as needed, then Commit; Discard
 * clears up unfinished work and also runs from the destructor and when Commit fails. The pending
 * state follows a temporary from its creation to its rename or removal. Writing in place uses
 * neither temporary nor rename.
 */
#include "recfile/replacement.h"

#include <string_view>
#include <vector>

#include "recfile/pending_temporaries.h"

namespace vqrvfy {
namespace {

constexpr size_t kRandomLength = 6;

// Our own temporaries, and those of earlier versions that used fixed names.
bool IsTemporaryOf(std::string_view entry, std::string_view name) {
  // An entry shorter than the name fails here, so the substr below never starts past its end.
  if (entry.substr(0, name.size()) != name) return false;
  std::string_view tail = entry.substr(name.size());
  if (tail == ".tmp" || tail == ".part") return true;
  std::string_view mark = kTemporaryMark;
  // For "A.DAT", the entry "A.DAT.tmp-x1Y2z3" leaves a tail of 5 + 6 = 11 characters and matches;
  // "A.DAT.tmp-x1" leaves 8 and does not.
  return tail.size() == mark.size() + kRandomLength &&
         tail.substr(0, mark.size()) == mark;
}

}  // namespace

// target_ copies real_, as real_path is already moved from; real_ must stay declared before it.
Replacement::Replacement(Platform* platform, std::string real_path,
                         const ReplaceOptions& options)
    : platform_(platform), real_(std::move(real_path)), options_(options),
      target_(real_) {}

Replacement::~Replacement() { Discard(); }

IoResult Replacement::Fail(ReplaceStep step, IoResult r) {
  failed_ = step;
  return r;
}

IoResult Replacement::Open() {
  FileInfo info;
  IoResult seen = platform_->Inspect(real_, /*follow_link=*/false, &info);
  if (seen.ok() && info.folder) {
    return Fail(ReplaceStep::kOpen, {IoCode::kNotRegular, 0});
  }
  if (seen.ok() && info.link && options_.at_link_target) {
    IoResult r = platform_->ResolveLink(real_, &target_);
    if (!r.ok()) return Fail(ReplaceStep::kOpen, r);
  }
  // The file replaced lends its attributes; a link at the real name that is
  // itself replaced lends none of the file it leads to.
  FileInfo like;
  bool target_seen =
      platform_->Inspect(target_, /*follow_link=*/target_ != real_, &like).ok();
  // Only a file is ever replaced at a link's end: never a device, a FIFO or
  // a folder that the link happens to lead to.
  if (target_ != real_ && !(target_seen && like.regular)) {
    return Fail(ReplaceStep::kOpen, {IoCode::kNotRegular, 0});
  }
  bool have_like = options_.keep_attributes && target_seen && like.regular;
  // Must follow the Inspect calls: `like` has to be read before the file goes.
  if (options_.remove_first && seen.ok()) {
    IoResult r = platform_->Remove(real_);
    if (!r.ok() && r.code != IoCode::kNotFound) return Fail(ReplaceStep::kOpen, r);
  }
  uint32_t mode = have_like ? like.mode : options_.mode;
  IoResult r = platform_->CreateTemporary(target_ + kTemporaryMark, mode,
                                          &written_, &file_);
  // have_like limits the fallback to an existing regular file with keep_attributes set.
  if (!r.ok() && options_.in_place_fallback && have_like &&
      r.code != IoCode::kNotFound) {
    in_place_ = true;
    written_ = target_;
    r = platform_->OpenInPlace(target_, &file_);
  }
  if (!r.ok()) return Fail(ReplaceStep::kOpen, r);
  // Set before CopyAttributes, so that if it fails, the destructor still removes the temporary.
  pending_ = !in_place_;
  if (pending_) pending_slot_ = NotePendingTemporary(written_);
  if (!in_place_ && options_.expected_size > 0) file_->Reserve(options_.expected_size);
  if (have_like && !in_place_) {
    r = file_->CopyAttributes(like);
    if (!r.ok()) return Fail(ReplaceStep::kOpen, r);
  }
  return IoResult::Ok();
}

IoResult Replacement::Write(const char* data, size_t n) {
  // There is no file before a successful Open, nor after Commit or Discard.
  if (file_ == nullptr) return Fail(ReplaceStep::kWrite, {IoCode::kOther, 0});
  IoResult r = file_->Write(data, n);
  return r.ok() ? r : Fail(ReplaceStep::kWrite, r);
}

IoResult Replacement::Commit() {
  if (file_ == nullptr) return Fail(ReplaceStep::kClose, {IoCode::kOther, 0});
  // In place, the data is synced even when the sync option is off.
  IoResult r = options_.sync || in_place_ ? file_->Sync() : IoResult::Ok();
  if (!r.ok()) {
    Discard();
    return Fail(ReplaceStep::kSync, r);
  }
  // An error that shows only at closing must stop the rename, while the target still has its old
  // content.
  r = file_->Close();
  file_.reset();
  if (!r.ok()) {
    Discard();
    return Fail(ReplaceStep::kClose, r);
  }
  if (in_place_) return IoResult::Ok();
  r = platform_->Rename(written_, target_);
  if (!r.ok()) {
    Discard();
    return Fail(ReplaceStep::kRename, r);
  }
  // The temporary name is gone after the rename, so the destructor must not try to remove it.
  pending_ = false;
  ForgetPendingTemporary(pending_slot_);
  pending_slot_ = -1;
  return IoResult::Ok();
}

void Replacement::Discard() {
  if (file_ != nullptr) {
    file_->Close();
    file_.reset();
  }
  // False in place, so the target itself is never removed here.
  if (pending_) platform_->Remove(written_);
  pending_ = false;
  ForgetPendingTemporary(pending_slot_);
  pending_slot_ = -1;
}

std::vector<std::string> LeftoverTemporaries(
    Platform* platform, const std::string& folder,
    std::initializer_list<std::string_view> names) {
  std::vector<std::string> entries, found;
  if (!platform->ListFolder(folder.empty() ? "." : folder, &entries).ok()) return found;
  const std::string prefix =
      folder.empty() ? "" : folder + platform->PathSeparator();
  for (const std::string& entry : entries) {
    bool ours = false;
    // One flag per entry: an entry that matches two names is still listed once.
    for (std::string_view name : names) ours = ours || IsTemporaryOf(entry, name);
    if (!ours) continue;
    FileInfo info;
    std::string path = prefix + entry;
    if (platform->Inspect(path, /*follow_link=*/false, &info).ok() && !info.folder) {
      found.push_back(path);
    }
  }
  return found;
}

void RemoveLeftoverTemporaries(Platform* platform, const std::string& folder,
                               std::initializer_list<std::string_view> names) {
  // A failed removal does not stop the loop.
  for (const std::string& path : LeftoverTemporaries(platform, folder, names)) {
    platform->Remove(path);
  }
}

}  // namespace vqrvfy
