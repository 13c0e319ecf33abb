// The command's netrc reader on arbitrary text: host NUL user NUL netrc
// text. Whatever the file holds, the reader ends, an entry it picks for a
// named user has that login, and it picks nothing from a file that names
// no machine and no default.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/credentials/password.h"

using namespace vqrvfy::cli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  size_t first = all.find('\0');
  if (first == std::string_view::npos) return 0;
  size_t second = all.find('\0', first + 1);
  if (second == std::string_view::npos) return 0;
  const std::string host(all.substr(0, first));
  const std::string user(all.substr(first + 1, second - first - 1));
  const std::string text(all.substr(second + 1));

  NetrcEntry e = FindNetrcEntry(text, host, user);
  if (!e.found && (!e.login.empty() || !e.password.empty())) std::abort();
  if (e.found && !user.empty() && e.login != user) std::abort();
  if (e.found && text.find("machine") == std::string::npos &&
      text.find("default") == std::string::npos) {
    std::abort();
  }
  // Without escapes every token is a piece of the text: a machine entry is
  // picked for its host only, and what is picked comes from the text.
  if (e.found && text.find('\\') == std::string::npos) {
    if (text.find("default") == std::string::npos &&
        text.find(host) == std::string::npos) {
      std::abort();
    }
    if (text.find(e.login) == std::string::npos ||
        text.find(e.password) == std::string::npos) {
      std::abort();
    }
  }
  NetrcEntry again = FindNetrcEntry(text, host, user);
  if (again.found != e.found || again.login != e.login ||
      again.password != e.password) {
    std::abort();
  }
  Wipe(&e.password);
  Wipe(&again.password);
  return 0;
}
