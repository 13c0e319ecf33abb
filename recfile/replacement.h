// Every file the module writes is written as a replacement: under a fresh
// temporary name created exclusively beside the real name, then renamed over
// it when complete. So a link that someone planted at the real name is
// replaced, never followed, and the real name never holds a partial file.
#ifndef VQRVFY_RECFILE_REPLACEMENT_H_
#define VQRVFY_RECFILE_REPLACEMENT_H_

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vqrvfy {

// The temporary beside "NAME" is "NAME.tmp-" and six random characters; a
// run that holds the folder removes any such leftover of a killed run.
constexpr char kTemporaryMark[] = ".tmp-";

struct ReplaceOptions {
  // Permission bits of the new file, narrowed by the umask.
  uint32_t mode = 0666;
  // Forces the data to the device before the rename: for small files whose
  // loss would hurt.
  bool sync = false;
  // The real name is removed when the file is opened (never opened or
  // emptied), so that a stale file never outlives a failed run.
  bool remove_first = false;
  // A link at the real name that its owner made: the file it leads to is
  // replaced, with that file's permission bits, owner and group.
  bool at_link_target = false;
  // The new file takes the permission bits, owner and group of the file it
  // replaces; a link replaced itself gives none (its target is not read).
  bool keep_attributes = false;
  // Where no temporary can be made (a folder the runner may not write) but
  // the file itself may be written, it is written in place.
  bool in_place_fallback = false;
  // About how many bytes will be written, when known (0: not known): the
  // room is asked for at once, which spares the file system work per block.
  uint64_t expected_size = 0;
};

// The step of a replacement that failed.
enum class ReplaceStep { kNone, kOpen, kWrite, kSync, kClose, kRename };

class Replacement {
 public:
  Replacement(Platform* platform, std::string real_path,
              const ReplaceOptions& options);
  // A replacement not committed is discarded: the temporary is removed.
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  IoResult Open();
  IoResult Write(const char* data, size_t n);
  // Syncs (when asked), closes and renames the file into place.
  IoResult Commit();
  // Closes and removes the temporary; the real name stays as it is.
  void Discard();

  ReplaceStep failed_step() const { return failed_; }
  // The file being written: the temporary, or the target when in place.
  const std::string& written_path() const { return written_; }
  // The name replaced: the real name, or the target of its link.
  const std::string& target() const { return target_; }

 private:
  IoResult Fail(ReplaceStep step, IoResult r);

  Platform* platform_;
  std::string real_;
  ReplaceOptions options_;
  std::string target_;
  std::string written_;
  std::unique_ptr<WritableFile> file_;
  bool in_place_ = false;
  bool pending_ = false;  // a temporary exists that is ours to remove
  int pending_slot_ = -1;  // where a signal handler finds it
  ReplaceStep failed_ = ReplaceStep::kNone;
};

// The leftover temporaries of the files `names` in `folder` ("" for the
// current directory), listing the folder once: the paths of the regular
// files and links whose names follow the pattern above.
std::vector<std::string> LeftoverTemporaries(
    Platform* platform, const std::string& folder,
    std::initializer_list<std::string_view> names);

// Removes those leftovers; links are removed, never followed.
void RemoveLeftoverTemporaries(Platform* platform, const std::string& folder,
                               std::initializer_list<std::string_view> names);

}  // namespace vqrvfy

#endif  // VQRVFY_RECFILE_REPLACEMENT_H_
