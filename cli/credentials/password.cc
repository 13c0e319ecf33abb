#include "cli/credentials/password.h"

#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "cli/args/command_line.h"
#include "cli/files/regular_file.h"
#include "common/chars/ascii.h"
#include "common/text/text.h"
#include "platform/error.h"

namespace vqrvfy::cli {
namespace {

constexpr size_t kMaxNetrc = 1 << 20;

std::vector<std::string> NetrcTokens(const std::string& text) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) break;
    std::string token;
    if (text[i] == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        token += text[i];
      }
      ++i;
    } else {
      while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) {
        token += text[i++];
      }
    }
    tokens.push_back(token);
  }
  return tokens;
}

// The netrc file to read, and whether it was named by $NETRC (so that it
// must be there).
std::string NetrcPath(bool* named) {
  const char* env = std::getenv("NETRC");
  *named = env && *env;
  if (*named) return env;
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) + "/.netrc" : "";
}

// The entry for host (and user, when one is named), else the "default" one.
// The reason when a netrc file is there but cannot be read.
Error FindNetrc(const std::string& host, const std::string& user, NetrcEntry* found) {
  *found = NetrcEntry{};
  bool named = false;
  std::string path = NetrcPath(&named);
  if (path.empty()) return std::nullopt;
  std::string text;
  bool missing = false;
  if (Error e = ReadRegularFile(path, kMaxNetrc, &text, &missing)) {
    Wipe(&text);  // a read that failed midway may have kept a part
    if (missing && !named) return std::nullopt;
    return (missing ? "the netrc file that NETRC names: " : "the netrc file: ") + *e;
  }
  if (text.size() > kMaxNetrc) {
    Wipe(&text);
    return "the netrc file " + path + " is larger than " + std::to_string(kMaxNetrc) +
           " bytes; it is not read";
  }
  *found = FindNetrcEntry(text, host, user);
  Wipe(&text);
  return std::nullopt;
}

enum class Answer { kGiven, kCancelled, kNoTerminal };

Answer Prompt(const std::string& user, const std::string& host,
              std::string* password) {
  if (::isatty(0) != 1) return Answer::kNoTerminal;
  std::string question =
      "Password for " + Visible(user) + " on " + Visible(host) + ": ";
  ssize_t ignored = ::write(2, question.data(), question.size());
  struct termios modes, quiet;
  bool have = ::tcgetattr(0, &modes) == 0;
  if (have) {
    quiet = modes;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(0, TCSAFLUSH, &quiet);
  }
  char c = 0;
  ssize_t n;
  while ((n = ::read(0, &c, 1)) == 1 && c != '\n' && c != '\r') *password += c;
  if (have) ::tcsetattr(0, TCSAFLUSH, &modes);
  ignored = ::write(2, "\n", 1);
  (void)ignored;
  // Ctrl-D (the end of input) before Enter: the operator gave up, and an
  // empty or partial password must not go to the server.
  if (n == 1) return Answer::kGiven;
  Wipe(password);
  return Answer::kCancelled;
}

// A refusal that names where the value came from, never the value.
Error RefuseControl(const std::string& what) {
  return what + " holds a control character (a byte below 0x20, or 0x7F), "
                "which no FTP login may hold; the value is not repeated";
}

// The netrc entry for host, looked up only where it can give the user
// (none was given) or the password (a user is named and
// VQRVFY_FTP_PASSWORD is not set). The reason when the file is there but
// cannot be read.
Error NetrcEntryFor(const std::string& host, bool user_given, bool env_password,
                    const Login& login, NetrcEntry* e) {
  if (!user_given) return FindNetrc(host, "", e);
  if (login.user.empty() || env_password) return std::nullopt;
  return FindNetrc(host, login.user, e);
}

// The user when none was given: the login of the netrc entry e for host.
Error UserFromNetrc(const std::string& host, bool env_password, const NetrcEntry& e,
                    Login* login) {
  login->user = e.login;
  if (login->user.empty() && env_password) {
    return "VQRVFY_FTP_PASSWORD is set, but no user is named for " + host +
           ": give the login with --user NAME (or in a netrc entry for " + host +
           "); the password is not sent to an anonymous login";
  }
  if (HasControlCharacter(login->user)) {
    return RefuseControl("the netrc login for " + host);
  }
  return std::nullopt;
}

// The password without asking: VQRVFY_FTP_PASSWORD (env_password; nullptr
// when unset or empty), else that of the netrc entry e. Returns where it
// came from, "" when nowhere.
std::string KnownPassword(const std::string& host, const char* env_password,
                          const NetrcEntry& e, Login* login) {
  if (env_password != nullptr) {
    login->password = env_password;
    return "VQRVFY_FTP_PASSWORD";
  }
  if (e.found && !e.password.empty()) {
    login->password = e.password;
    return "the netrc password for " + host;
  }
  return "";
}

// Asks on the terminal, when there is one and the command may wait.
Error AskPassword(const std::string& host, bool may_prompt, Login* login) {
  Answer a = may_prompt ? Prompt(login->user, host, &login->password)
                        : Answer::kNoTerminal;
  if (a == Answer::kCancelled) {
    return "the password prompt was cancelled; nothing was sent to " + host;
  }
  if (a == Answer::kNoTerminal) {
    return "no password for " + login->user + " on " + host +
           ": set VQRVFY_FTP_PASSWORD, add a netrc entry (machine " + host +
           " login " + login->user + " password ...), or run in a terminal " +
           (may_prompt ? "to be asked" : "without --json to be asked");
  }
  return std::nullopt;
}

// The user and password from what was given, the environment, the netrc
// entry *e (its password wiped once taken) and the prompt.
Error ChooseLogin(const std::string& host, bool user_given, bool may_prompt,
                  const char* env_password, NetrcEntry* e, Login* login) {
  if (!user_given) {
    if (Error why = UserFromNetrc(host, env_password != nullptr, *e, login)) return why;
  }
  if (login->user.empty()) return std::nullopt;  // anonymous
  std::string source = KnownPassword(host, env_password, *e, login);
  Wipe(&e->password);
  if (source.empty()) {
    if (Error why = AskPassword(host, may_prompt, login)) return why;
    source = "the password typed";
  }
  if (HasControlCharacter(login->password)) {
    Wipe(&login->password);
    return RefuseControl(source);
  }
  return std::nullopt;
}

}  // namespace

NetrcEntry FindNetrcEntry(const std::string& text, const std::string& host,
                          const std::string& user) {
  std::vector<std::string> t = NetrcTokens(text);
  NetrcEntry best, fallback;
  NetrcEntry* current = nullptr;
  NetrcEntry candidate;
  bool is_default = false;
  auto close_entry = [&]() {
    if (!current) return;
    bool user_ok = user.empty() || candidate.login == user;
    if (user_ok && !best.found && !is_default) best = candidate;
    if (user_ok && !fallback.found && is_default) fallback = candidate;
    current = nullptr;
  };
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == "machine" || t[i] == "default") {
      close_entry();
      is_default = t[i] == "default";
      bool match = is_default || (i + 1 < t.size() && t[i + 1] == host);
      if (!is_default) ++i;
      candidate = NetrcEntry{};
      candidate.found = true;
      current = match ? &candidate : nullptr;
    } else if (t[i] == "macdef") {
      close_entry();
      break;  // macros run to the end of a paragraph; nothing we need follows
    } else if ((t[i] == "login" || t[i] == "password" || t[i] == "account") &&
               i + 1 < t.size()) {
      if (current && t[i] == "login") current->login = t[i + 1];
      if (current && t[i] == "password") current->password = t[i + 1];
      ++i;
    }
  }
  close_entry();
  NetrcEntry found = best.found ? best : fallback;
  Wipe(&best.password);
  Wipe(&fallback.password);
  Wipe(&candidate.password);
  for (std::string& token : t) Wipe(&token);
  return found;
}

std::optional<Failed> CompleteLogin(const std::string& host, bool user_given,
                                    bool may_prompt, Login* login,
                                    bool may_use_environment) {
  // Read where it stands: a copy would be one more to wipe.
  const char* env = may_use_environment ? std::getenv("VQRVFY_FTP_PASSWORD") : nullptr;
  const char* env_password = env && *env ? env : nullptr;
  NetrcEntry e;
  // A netrc file that is there but cannot be read fails the run.
  const bool from_env = env_password != nullptr;
  if (Error why = NetrcEntryFor(host, user_given, from_env, *login, &e)) {
    return Failed{kExitFailed, *why};
  }
  // Past the netrc file, what fails is what was given or left out.
  Error why = ChooseLogin(host, user_given, may_prompt, env_password, &e, login);
  Wipe(&e.password);
  if (why) return Failed{kExitUsage, *why};
  return std::nullopt;
}

void Wipe(std::string* secret) {
  volatile char* p = secret->data();
  for (size_t i = 0; i < secret->size(); ++i) p[i] = 0;
  secret->clear();
}

}  // namespace vqrvfy::cli
