// What every FTP client of the module does on the local side: landing a
// download whole or not at all, serving a file:// session from a folder, and
// keeping the password out of the server replies it hands back.
#ifndef VQRVFY_FEIN_FTP_LOCAL_H_
#define VQRVFY_FEIN_FTP_LOCAL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/platform.h"
#include "recfile/replacement.h"

namespace vqrvfy {

// Overwrites a secret before its memory goes back to the heap.
void Wipe(std::string* s);

// True when a server's reply holds the password, in any case of its
// letters, forwards or reversed (an echo of the login). Such a reply is
// withheld whole, never masked: a mask would show where the password stood
// and spell it out by its gaps. The client's own words are never held back:
// they are shown as they are. An empty password is in no reply.
bool HoldsPassword(std::string_view reply, const std::string& password);

// Said in place of a server reply that held the password.
constexpr char kReplyWithheld[] =
    "A server reply was withheld because it held the password.";

// The failure of a fetch that passed kMaxFeinTableBytes.
std::string TableTooLargeText();

// A download lands in a fresh temporary beside its target (created
// exclusively, never through a link) and replaces the target only when
// whole and synced, so a broken transfer never leaves a partial table or
// damages an old one. Abandoned without Commit(), the temporary is removed.
// More than kMaxFeinTableBytes in all is refused: the Write that would pass
// it fails with TableTooLargeText().
class Landing {
 public:
  Landing(Platform* platform, std::string target);
  Landing(const Landing&) = delete;
  Landing& operator=(const Landing&) = delete;

  // Creates the temporary beside the target.
  Error Open();
  Error Write(const char* data, size_t n);
  // Puts the file in place of the target.
  Error Commit();

 private:
  Platform* platform_;
  std::string target_;
  Replacement file_;
  uint64_t written_ = 0;

  Error Failed(IoResult r) const;
};

// A file:// session: copies the file `remote` of `folder` (ending in a
// separator) to `local`. The name is a single file name: no separator, and
// on Windows no drive colon.
Error CopyFromFolder(Platform* platform, const std::string& folder,
                     const std::string& local, const std::string& remote);

}  // namespace vqrvfy

#endif  // VQRVFY_FEIN_FTP_LOCAL_H_
