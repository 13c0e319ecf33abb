// A symbolic link at FTPQDA.CFG, as `vqrvfy settings` reports it: where it
// leads and what the command did with it.
#ifndef VQRVFY_CLI_SETTINGS_SETTINGS_LINK_H_
#define VQRVFY_CLI_SETTINGS_SETTINGS_LINK_H_

#include <string>
#include <string_view>

#include "common/text/json.h"

namespace vqrvfy::cli {

struct LinkAtName {
  bool is_link = false;
  // Where the link leads: the full path of the file it ends at, or of the
  // missing name where it leads nowhere; for a loop, what it holds.
  std::string target;
  bool dangling = false;  // it leads to no file
};

// Looks at path without following it; is_link false when no link is there.
LinkAtName LookAtLink(const std::string& path);

// {"target": ..., "dangling": ..., "action": action}, or null when
// link.is_link is false.
Json LinkJson(const LinkAtName& link, std::string_view action);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_SETTINGS_SETTINGS_LINK_H_
