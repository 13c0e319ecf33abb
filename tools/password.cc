#include "tools/password.h"

#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "tools/command_line.h"
#include "tools/regular_file.h"
#include "tools/text.h"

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
// False, with the reason, when a netrc file is there but cannot be read.
bool FindNetrc(const std::string& host, const std::string& user,
               NetrcEntry* found, std::string* error) {
  *found = NetrcEntry{};
  bool named = false;
  std::string path = NetrcPath(&named);
  if (path.empty()) return true;
  std::string text;
  bool missing = false;
  if (Error e = ReadRegularFile(path, kMaxNetrc, &text, &missing)) {
    if (missing && !named) return true;
    *error = (missing ? "the netrc file that NETRC names: " : "the netrc file: ") + *e;
    return false;
  }
  if (text.size() > kMaxNetrc) {
    Wipe(&text);
    *error = "the netrc file " + path + " is larger than " +
             std::to_string(kMaxNetrc) + " bytes; it is not read";
    return false;
  }
  *found = FindNetrcEntry(text, host, user);
  Wipe(&text);
  return true;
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
int RefuseControl(const std::string& what, std::string* error) {
  *error = what + " holds a control character (a byte below 0x20, or 0x7F), "
                  "which no FTP login may hold; the value is not repeated";
  return kExitUsage;
}

// The user when none was given: the login of the netrc entry for host,
// which *e keeps. 0 or an exit status.
int UserFromNetrc(const std::string& host, bool env_password, NetrcEntry* e,
                  Login* login, std::string* error) {
  if (!FindNetrc(host, "", e, error)) return kExitFailed;
  login->user = e->login;
  if (login->user.empty() && env_password) {
    Wipe(&e->password);
    *error = "VQRVFY_FTP_PASSWORD is set, but no user is named for " + host +
             ": give the login with --user NAME (or in a netrc entry for " +
             host + "); the password is not sent to an anonymous login";
    return kExitUsage;
  }
  if (HasControlCharacter(login->user)) {
    Wipe(&e->password);
    return RefuseControl("the netrc login for " + host, error);
  }
  return kExitOk;
}

// The password without asking: VQRVFY_FTP_PASSWORD (env_password; nullptr
// when unset or empty), else that of the netrc entry for host and user (*e,
// looked up here when the user was given). *source names where it came
// from, and stays empty when nowhere.
int KnownPassword(const std::string& host, bool user_given,
                  const char* env_password, NetrcEntry* e, Login* login,
                  std::string* source, std::string* error) {
  if (env_password != nullptr) {
    login->password = env_password;
    *source = "VQRVFY_FTP_PASSWORD";
    return kExitOk;
  }
  if (user_given && !FindNetrc(host, login->user, e, error)) return kExitFailed;
  if (e->found && !e->password.empty()) {
    login->password = e->password;
    *source = "the netrc password for " + host;
  }
  return kExitOk;
}

// Asks on the terminal, when there is one and the command may wait.
int AskPassword(const std::string& host, bool may_prompt, Login* login,
                std::string* error) {
  Answer a = may_prompt ? Prompt(login->user, host, &login->password)
                        : Answer::kNoTerminal;
  if (a == Answer::kCancelled) {
    *error = "the password prompt was cancelled; nothing was sent to " + host;
    return kExitUsage;
  }
  if (a == Answer::kNoTerminal) {
    *error = "no password for " + login->user + " on " + host +
             ": set VQRVFY_FTP_PASSWORD, add a netrc entry (machine " + host +
             " login " + login->user + " password ...), or run in a terminal " +
             (may_prompt ? "to be asked" : "without --json to be asked");
    return kExitUsage;
  }
  return kExitOk;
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

int CompleteLogin(const std::string& host, bool user_given, bool may_prompt,
                  Login* login, std::string* error) {
  // Read where it stands: a copy would be one more to wipe.
  const char* env = std::getenv("VQRVFY_FTP_PASSWORD");
  const char* env_password = env && *env ? env : nullptr;
  NetrcEntry e;
  if (!user_given) {
    int status = UserFromNetrc(host, env_password != nullptr, &e, login, error);
    if (status != kExitOk) return status;
  }
  if (login->user.empty()) {  // anonymous
    Wipe(&e.password);
    return kExitOk;
  }
  std::string source;
  int status = KnownPassword(host, user_given, env_password, &e, login, &source, error);
  Wipe(&e.password);
  if (status != kExitOk) return status;
  if (source.empty()) {
    status = AskPassword(host, may_prompt, login, error);
    if (status != kExitOk) return status;
    source = "the password typed";
  }
  if (HasControlCharacter(login->password)) {
    Wipe(&login->password);
    return RefuseControl(source, error);
  }
  return kExitOk;
}

void Wipe(std::string* secret) {
  volatile char* p = secret->data();
  for (size_t i = 0; i < secret->size(); ++i) p[i] = 0;
  secret->clear();
}

}  // namespace vqrvfy::cli
