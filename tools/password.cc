#include "tools/password.h"

#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace vqrvfy::cli {
namespace {

struct NetrcEntry {
  std::string login, password;
  bool found = false;
};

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

std::string NetrcPath() {
  const char* env = std::getenv("NETRC");
  if (env && *env) return env;
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) + "/.netrc" : "";
}

// The entry for host (and user, when one is named), else the "default" one.
NetrcEntry FindNetrc(const std::string& host, const std::string& user) {
  NetrcEntry best, fallback;
  std::string path = NetrcPath();
  if (path.empty()) return best;
  std::ifstream in(path);
  if (!in) return best;
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> t = NetrcTokens(text.str());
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
  NetrcEntry out = best.found ? best : fallback;
  Wipe(&best.password);
  Wipe(&fallback.password);
  Wipe(&candidate.password);
  return out;
}

bool Prompt(const std::string& user, const std::string& host,
            std::string* password) {
  if (::isatty(0) != 1) return false;
  std::string question = "Password for " + user + " on " + host + ": ";
  ssize_t ignored = ::write(2, question.data(), question.size());
  struct termios modes, quiet;
  bool have = ::tcgetattr(0, &modes) == 0;
  if (have) {
    quiet = modes;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(0, TCSAFLUSH, &quiet);
  }
  char c;
  ssize_t n;
  while ((n = ::read(0, &c, 1)) == 1 && c != '\n' && c != '\r') *password += c;
  if (have) ::tcsetattr(0, TCSAFLUSH, &modes);
  ignored = ::write(2, "\n", 1);
  (void)ignored;
  return n >= 0;
}

}  // namespace

bool CompleteLogin(const std::string& host, bool user_given, Login* login,
                   std::string* error) {
  if (!user_given) {
    NetrcEntry e = FindNetrc(host, "");
    login->user = e.login;
    login->password = e.password;
    Wipe(&e.password);
    if (login->user.empty() || !login->password.empty()) return true;
  }
  if (login->user.empty()) return true;  // anonymous

  const char* env = std::getenv("VQRVFY_FTP_PASSWORD");
  if (env && *env) {
    login->password = env;
    return true;
  }
  NetrcEntry e = FindNetrc(host, login->user);
  if (e.found && !e.password.empty()) {
    login->password = e.password;
    Wipe(&e.password);
    return true;
  }
  if (Prompt(login->user, host, &login->password)) return true;
  *error = "no password for " + login->user + " on " + host +
           ": set VQRVFY_FTP_PASSWORD, add a netrc entry (machine " + host +
           " login " + login->user + " password ...), or run in a terminal to "
           "be asked";
  return false;
}

void Wipe(std::string* secret) {
  volatile char* p = secret->data();
  for (size_t i = 0; i < secret->size(); ++i) p[i] = 0;
  secret->clear();
}

}  // namespace vqrvfy::cli
