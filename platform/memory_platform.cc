// The in-memory platform: a map from each entry's path (from the root,
// without links) to its node. Nodes are shared with the files open on them,
// so that an open file outlives its name as it does on disk.
#include "platform/memory_platform.h"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/posix_error.h"

namespace vqrvfy {

// Turns each path it is given into a link-free absolute key with Resolve, or with Existing when
// the entry must be there, then looks up that key's node and reports refusals as errno values.
// Folders keep no list of what they hold: membership follows from key prefixes, so renaming a
// folder means rekeying everything under it. An opened file or lock works on its node directly and
// does not go back to the map, which is why a rename or removal leaves it working. Find and Add
// take keys as they stand, so a path has to be resolved before it reaches them.
struct MemoryPlatform::Node {
  enum Kind { kFile, kFolder, kLink };
  int kind = kFile;
  // Given once by Add and kept through renames; lock files and Inspect build their identity text
  // from it.
  uint64_t id = 0;
  uint32_t mode = 0;
  uint32_t owner = 0;
  uint32_t group = 0;
  std::string bytes;  // a file's content, a link's target
  // Compared by address and not dereferenced; the holder's destructor clears it, so it does not
  // outlive that object.
  const LockFile* lock_holder = nullptr;  // the open holding the lock
};

namespace {

using Node = MemoryPlatform::Node;
using NodePtr = MemoryPlatform::NodePtr;

// Kernels give up on a path after this many links (Linux: 40).
constexpr int kMaxLinks = 40;

// Empty parts vanish: "/a//b/" gives "a" and "b", and "/" gives nothing.
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    // The min turns "no slash found" into the end of the path, so the last part is cut like the
    // others and the next start, one past the end, stops the loop.
    size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at) parts.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return parts;
}

// The root already ends in a slash; without its own case the key would be "//name", which matches
// no entry.
std::string Join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// "/a/b" gives "/a", "/a" gives "/", and the root is its own parent, so ".." cannot climb above
// it.
std::string ParentOf(const std::string& abs) {
  size_t slash = abs.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : abs.substr(0, slash);
}

// True when `abs` lies inside the folder `dir` (not when it is `dir`).
bool IsInside(const std::string& abs, const std::string& dir) {
  // The closing slash keeps "/ab" from counting as inside "/a".
  std::string prefix = dir == "/" ? "/" : dir + "/";
  return abs.size() > prefix.size() && abs.compare(0, prefix.size(), prefix) == 0;
}

IoResult Closed() { return PosixError(EBADF); }

class MemoryReadableFile final : public ReadableFile {
 public:
  // A chunk of 0 sets no limit; any other value caps what one Read returns, so callers meet short
  // reads.
  MemoryReadableFile(NodePtr node, size_t chunk)
      : node_(std::move(node)), chunk_(chunk) {}

  IoResult Read(char* buf, size_t n, size_t* got) override {
    const std::string& bytes = node_->bytes;
    // The size is taken afresh at each read because the node may have changed since the last one.
    // A position at or past the end yields 0 rather than an unsigned subtraction that wraps.
    size_t take = at_ < bytes.size() ? std::min(n, bytes.size() - at_) : 0;
    if (chunk_ != 0) take = std::min(take, chunk_);
    if (take > 0) std::memcpy(buf, bytes.data() + at_, take);
    at_ += take;
    *got = take;
    // The end of the file is a success with *got at 0, not an error.
    return IoResult::Ok();
  }

 private:
  NodePtr node_;
  size_t chunk_;
  size_t at_ = 0;
};

class MemoryWritableFile final : public WritableFile {
 public:
  MemoryWritableFile(NodePtr node, bool may_give_away)
      : node_(std::move(node)), may_give_away_(may_give_away) {}

  // Overwrites from the current position and does not truncate: writing "XY" at the start of
  // "abcd" leaves "XYcd".
  IoResult Write(const char* data, size_t n) override {
    if (!open_) return Closed();
    std::string& bytes = node_->bytes;
    // Grows the file but does not shrink it. If the content was replaced by something shorter
    // meanwhile, the gap up to at_ fills with NULs.
    if (bytes.size() < at_ + n) bytes.resize(at_ + n);
    if (n > 0) std::memcpy(bytes.data() + at_, data, n);
    at_ += n;
    return IoResult::Ok();
  }

  IoResult Sync() override { return open_ ? IoResult::Ok() : Closed(); }

  // The bytes reached the node in Write, so closing just bars further use; a second Close gets
  // EBADF.
  IoResult Close() override {
    if (!open_) return Closed();
    open_ = false;
    return IoResult::Ok();
  }

  IoResult CopyAttributes(const FileInfo& like) override {
    if (!open_) return Closed();
    // As fchown: only root gives a file away; anyone else keeps it, quietly.
    if (may_give_away_) {
      node_->owner = like.owner;
      node_->group = like.group;
    }
    // Keeps the permission, set-id and sticky bits and drops any file-type bits.
    node_->mode = like.mode & 07777;
    return IoResult::Ok();
  }

 private:
  NodePtr node_;
  bool may_give_away_;
  bool open_ = true;
  size_t at_ = 0;
};

// A lock per open, as flock's: the same open may take it again, another
// open of the same file may not while this one lives.
class MemoryLockFile final : public LockFile {
 public:
  explicit MemoryLockFile(NodePtr node) : node_(std::move(node)) {}
  ~MemoryLockFile() override {
    // An object whose TryLock was refused is destroyed too, and must not release the lock another
    // one holds.
    if (node_->lock_holder == this) node_->lock_holder = nullptr;
  }

  IoResult TryLock() override {
    if (node_->lock_holder != nullptr && node_->lock_holder != this) {
      return PosixError(EWOULDBLOCK);
    }
    node_->lock_holder = this;
    return IoResult::Ok();
  }

  // Built from the node's id, not its path, so it survives a rename and equals the identity
  // Inspect reports for the same file.
  std::string Identity() const override {
    return "memory:" + std::to_string(node_->id);
  }

 private:
  NodePtr node_;
};

}  // namespace

MemoryPlatform::MemoryPlatform() : may_give_away_(::geteuid() == 0) {
  // Resolve looks up every folder it passes through, starting with this one for absolute paths, so
  // the root must exist before any other call.
  Add("/", Node::kFolder, 0755);
}

MemoryPlatform::~MemoryPlatform() = default;

// Walks `path` as the kernel does: from the root or the current directory,
// every step through an existing folder, each link met on the way followed
// (the last one only when follow_last), at most kMaxLinks of them. *out is
// the entry's path without links; the entry itself need not exist.
// Returns 0 or an errno.
int MemoryPlatform::Resolve(const std::string& path, bool follow_last,
                            std::string* out) const {
  if (path.empty()) return ENOENT;
  std::vector<std::string> todo = Split(path);
  // Reversed so that the next part sits at the back, where it is cheap to take off and where a
  // link's parts can be put in front of the rest.
  std::reverse(todo.begin(), todo.end());
  std::string at = path[0] == '/' ? "/" : cwd_;
  int links = 0;
  while (!todo.empty()) {
    std::string name = std::move(todo.back());
    todo.pop_back();
    // Looked up before "." and ".." are handled, so "file/.." fails with ENOTDIR instead of
    // cancelling out as text.
    NodePtr folder = Find(at);
    if (folder == nullptr) return ENOENT;
    if (folder->kind != Node::kFolder) return ENOTDIR;
    if (name == ".") continue;
    if (name == "..") {
      // `at` holds no links, so after a link to a folder this goes to the parent of the link's
      // target, not of the link.
      at = ParentOf(at);
      continue;
    }
    std::string next = Join(at, name);
    NodePtr node = Find(next);
    // A link with parts still to come must be followed whatever follow_last says: with it false,
    // "link/x" goes through the link while a bare "link" stops at it.
    if (node && node->kind == Node::kLink && (follow_last || !todo.empty())) {
      // Also what ends a link that leads back to itself: the 41st link followed gives ELOOP.
      if (++links > kMaxLinks) return ELOOP;
      std::vector<std::string> more = Split(node->bytes);
      todo.insert(todo.end(), more.rbegin(), more.rend());
      // A relative target starts from the folder that holds the link, which is where `at` still
      // stands.
      if (node->bytes[0] == '/') at = "/";
      continue;
    }
    // Existence is not checked here: a missing middle part is caught by the next turn's lookup,
    // and a missing last part is left to the caller.
    at = next;
  }
  *out = at;
  return 0;
}

// Resolve, for an entry that must exist.
int MemoryPlatform::Existing(const std::string& path, bool follow_last,
                             std::string* abs, NodePtr* node) const {
  if (int error = Resolve(path, follow_last, abs)) return error;
  *node = Find(*abs);
  return *node == nullptr ? ENOENT : 0;
}

MemoryPlatform::NodePtr MemoryPlatform::Find(const std::string& abs) const {
  auto it = nodes_.find(abs);
  return it == nodes_.end() ? nullptr : it->second;
}

// Replaces whatever node the key had and checks no parent, so callers resolve the path and look
// for an existing entry first.
MemoryPlatform::NodePtr MemoryPlatform::Add(const std::string& abs, int kind,
                                            uint32_t mode) {
  auto node = std::make_shared<Node>();
  node->kind = kind;
  node->id = next_id_++;
  // Links take no part in the umask. For the others, a umask of 022 turns 0777 into 0755.
  node->mode = kind == Node::kLink ? 0777 : mode & ~umask & 07777;
  node->owner = uint32_t(::geteuid());
  node->group = uint32_t(::getegid());
  nodes_[abs] = node;
  return node;
}

std::vector<std::string> MemoryPlatform::Children(const std::string& abs) const {
  std::string prefix = abs == "/" ? "/" : abs + "/";
  std::vector<std::string> names;
  for (auto it = nodes_.lower_bound(prefix);
       it != nodes_.end() && IsInside(it->first, abs); ++it) {
    std::string rest = it->first.substr(prefix.size());
    // Keys deeper down share the prefix as well: for "/a", the rest "b" is a child and "b/c" is
    // not.
    if (rest.find('/') == std::string::npos) names.push_back(rest);
  }
  return names;
}

IoResult MemoryPlatform::ChangeDirectory(const std::string& path) {
  std::string abs;
  NodePtr node;
  if (int error = Existing(path, true, &abs, &node)) return PosixError(error);
  if (node->kind != Node::kFolder) return PosixError(ENOTDIR);
  // Stored without links, since Resolve starts relative paths here and treats the value as already
  // resolved.
  cwd_ = abs;
  return IoResult::Ok();
}

// Follows a final link, even a dangling one, whose target is then created. An existing file keeps
// its node, so its mode, owner and identity stay and open readers see the new bytes.
IoResult MemoryPlatform::WriteFile(const std::string& path,
                                   std::string_view bytes) {
  std::string abs;
  if (int error = Resolve(path, true, &abs)) return PosixError(error);
  NodePtr node = Find(abs);
  if (node && node->kind == Node::kFolder) return PosixError(EISDIR);
  if (node == nullptr) {
    node = Add(abs, Node::kFile, 0644);
    node->mode = 0644;  // whatever the umask, as fchmod leaves it
  }
  node->bytes.assign(bytes);
  return IoResult::Ok();
}

// Reads through OpenForRead, so read_chunk applies here too; *bytes is emptied even when the open
// fails.
IoResult MemoryPlatform::ReadFile(const std::string& path, std::string* bytes) {
  std::unique_ptr<ReadableFile> file;
  IoResult r = OpenForRead(path, &file);
  bytes->clear();
  char buf[4096];
  size_t got = 0;
  while (r.ok() && (r = file->Read(buf, sizeof buf, &got)).ok() && got > 0) {
    bytes->append(buf, got);
  }
  return r;
}

IoResult MemoryPlatform::MakeLink(const std::string& target,
                                  const std::string& path) {
  if (target.empty()) return PosixError(ENOENT);
  std::string abs;
  if (int error = Resolve(path, false, &abs)) return PosixError(error);
  if (Find(abs) != nullptr) return PosixError(EEXIST);
  Add(abs, Node::kLink, 0777)->bytes = target;
  return IoResult::Ok();
}

bool MemoryPlatform::CurrentDirectory(std::string* dir) {
  *dir = cwd_;
  return true;
}

bool MemoryPlatform::CreateDir(const std::string& path) {
  std::string abs;
  if (Resolve(path, false, &abs) != 0 || Find(abs) != nullptr) return false;
  Add(abs, Node::kFolder, 0777);
  return true;
}

// As the POSIX one: the folder's entries, "." and ".." among them, against
// the pattern, "*.*" meaning every name.
bool MemoryPlatform::FindFirst(const std::string& pattern) {
  size_t cut = pattern.find_last_of('/');
  // A pattern directly under the root needs its own case: the text before the slash is empty, and
  // Resolve refuses an empty path.
  std::string dir(cut == std::string::npos ? std::string(".")
                  : cut == 0              ? std::string("/")
                                          : pattern.substr(0, cut));
  std::string name(cut == std::string::npos ? pattern : pattern.substr(cut + 1));
  // Taken literally by fnmatch, "*.*" would demand a dot and miss a name such as "README".
  const char* match = name == "*.*" ? "*" : name.c_str();
  std::string abs;
  NodePtr node;
  if (Existing(dir, true, &abs, &node) != 0 || node->kind != Node::kFolder) {
    return false;
  }
  std::vector<std::string> names = Children(abs);
  // With these two in the list, "*.*" succeeds even in an empty folder.
  names.insert(names.begin(), {".", ".."});
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
    return ::fnmatch(match, n.c_str(), 0) == 0;
  });
}

std::string MemoryPlatform::Environment(const char* name) {
  if (name == nullptr) return "";
  auto it = environment.find(std::string_view(name));
  return it == environment.end() ? "" : it->second;
}

IoResult MemoryPlatform::OpenForRead(const std::string& path,
                                     std::unique_ptr<ReadableFile>* file) {
  std::string abs;
  NodePtr node;
  if (int error = Existing(path, true, &abs, &node)) return PosixError(error);
  // Links have been followed by now, so what is refused here is a folder.
  if (node->kind != Node::kFile) return {IoCode::kNotRegular, EISDIR};
  file->reset(new MemoryReadableFile(node, read_chunk));
  return IoResult::Ok();
}

std::string MemoryPlatform::NextSuffix() {
  // Queued suffixes go first and are used as they stand, which lets a caller pick the names tried,
  // a clash included; after them come six random letters or digits.
  if (!next_suffixes.empty()) {
    std::string next = next_suffixes.front();
    next_suffixes.pop_front();
    return next;
  }
  static constexpr char kChars[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string out(6, '0');
  for (char& c : out) c = kChars[random_() % (sizeof kChars - 1)];
  return out;
}

IoResult MemoryPlatform::CreateTemporary(const std::string& prefix,
                                         uint32_t mode, std::string* path,
                                         std::unique_ptr<WritableFile>* file) {
  // A taken name costs one attempt, and 100 of them end in EEXIST; a path that does not resolve
  // fails at once. The name handed back is prefix plus suffix as built, so a relative prefix gives
  // a relative path.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + NextSuffix();
    std::string abs;
    if (int error = Resolve(name, false, &abs)) return PosixError(error);
    // Any entry takes the name, a link too: it is never followed.
    if (Find(abs) != nullptr) continue;
    NodePtr node = Add(abs, Node::kFile, mode & 0777);
    *path = name;
    file->reset(new MemoryWritableFile(node, may_give_away_));
    return IoResult::Ok();
  }
  return PosixError(EEXIST);
}

// Writing starts at the first byte with the old content still there, and the file must exist. A
// final link is refused instead of followed.
IoResult MemoryPlatform::OpenInPlace(const std::string& path,
                                     std::unique_ptr<WritableFile>* file) {
  std::string abs;
  NodePtr node;
  if (int error = Existing(path, false, &abs, &node)) return PosixError(error);
  if (node->kind == Node::kLink) return PosixError(ELOOP);
  if (node->kind == Node::kFolder) return PosixError(EISDIR);
  file->reset(new MemoryWritableFile(node, may_give_away_));
  return IoResult::Ok();
}

// What rename(2) refuses when `moving` goes from src to dst; 0 if nothing.
int MemoryPlatform::RenameConflict(const std::string& src, const Node& moving,
                                   const std::string& dst) const {
  if (src == "/") return EBUSY;
  // Moving "/a" to "/a/b" would put a folder inside itself.
  if (IsInside(dst, src)) return EINVAL;
  NodePtr there = Find(dst);
  if (there == nullptr) return 0;
  if (moving.kind != Node::kFolder) {
    return there->kind == Node::kFolder ? EISDIR : 0;
  }
  if (there->kind != Node::kFolder) return ENOTDIR;
  return Children(dst).empty() ? 0 : ENOTEMPTY;
}

// Puts the entry at src, and all a folder holds, under the name dst.
void MemoryPlatform::Move(const std::string& src, const std::string& dst) {
  std::vector<std::string> moving{src};
  // Starting at "/a/" rather than "/a" skips siblings such as "/a-b", which sort between the two.
  // The keys are gathered first because the loop below changes the map.
  for (auto it = nodes_.lower_bound(src + "/");
       it != nodes_.end() && IsInside(it->first, src); ++it) {
    moving.push_back(it->first);
  }
  // Must come before the inserts: inserting under a key that is still present would leave the old
  // entry there and lose the moved one.
  nodes_.erase(dst);
  for (const std::string& from : moving) {
    auto entry = nodes_.extract(from);
    // Moving "/a" to "/b" turns "/a/x/y" into "/b/x/y". The map entry is rekeyed, not copied, so
    // open files and ids stay with their nodes.
    entry.key() = dst + from.substr(src.size());
    nodes_.insert(std::move(entry));
  }
  // The current directory is kept as a path, so it has to follow when it, or a folder above it,
  // moves.
  if (cwd_ == src || IsInside(cwd_, src)) cwd_ = dst + cwd_.substr(src.size());
}

IoResult MemoryPlatform::Rename(const std::string& from, const std::string& to) {
  std::string src, dst;
  NodePtr moving;
  if (int error = Existing(from, false, &src, &moving)) return PosixError(error);
  if (int error = Resolve(to, false, &dst)) return PosixError(error);
  // Has to be settled before Move, which erases dst first and would destroy the entry.
  if (src == dst) return IoResult::Ok();
  if (int error = RenameConflict(src, *moving, dst)) return PosixError(error);
  Move(src, dst);
  return IoResult::Ok();
}

IoResult MemoryPlatform::Remove(const std::string& path) {
  std::string abs;
  NodePtr node;
  if (int error = Existing(path, false, &abs, &node)) return PosixError(error);
  if (node->kind == Node::kFolder) return PosixError(EISDIR);
  // Drops the name alone; a file or lock open on the node still shares it and goes on working.
  nodes_.erase(abs);
  return IoResult::Ok();
}

IoResult MemoryPlatform::Inspect(const std::string& path, bool follow_link,
                                 FileInfo* info) {
  std::string abs;
  NodePtr node;
  if (int error = Existing(path, follow_link, &abs, &node)) {
    return PosixError(error);
  }
  *info = FileInfo{};
  info->link = node->kind == Node::kLink;
  info->folder = node->kind == Node::kFolder;
  info->regular = node->kind == Node::kFile;
  // For a link this is the length of its target text, as lstat reports it.
  info->size = info->folder ? 0 : node->bytes.size();
  info->mode = node->mode;
  info->owner = node->owner;
  info->group = node->group;
  info->identity = "memory:" + std::to_string(node->id);
  return IoResult::Ok();
}

IoResult MemoryPlatform::ResolveLink(const std::string& path,
                                     std::string* target) {
  std::string abs;
  NodePtr node;
  // Links are followed in every part of the path, not just the last, and a dangling link gives
  // ENOENT.
  if (int error = Existing(path, true, &abs, &node)) return PosixError(error);
  *target = abs;
  return IoResult::Ok();
}

IoResult MemoryPlatform::ListFolder(const std::string& dir,
                                    std::vector<std::string>* names) {
  std::string abs;
  NodePtr node;
  if (int error = Existing(dir, true, &abs, &node)) return PosixError(error);
  if (node->kind != Node::kFolder) return PosixError(ENOTDIR);
  *names = Children(abs);
  return IoResult::Ok();
}

// Creates the file when missing but takes no lock; that waits for TryLock. Opening the same path
// twice gives two objects that contend for one node.
IoResult MemoryPlatform::OpenLockFile(const std::string& path,
                                      std::unique_ptr<LockFile>* lock) {
  std::string abs;
  if (int error = Resolve(path, false, &abs)) return PosixError(error);
  NodePtr node = Find(abs);
  if (node == nullptr) {
    node = Add(abs, Node::kFile, 0644);
    node->mode = 0644;  // whatever the umask, as fchmod leaves it
  }
  if (node->kind == Node::kLink) return PosixError(ELOOP);
  if (node->kind == Node::kFolder) return PosixError(EISDIR);
  lock->reset(new MemoryLockFile(node));
  return IoResult::Ok();
}

}  // namespace vqrvfy
