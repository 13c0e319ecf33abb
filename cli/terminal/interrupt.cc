#include "cli/terminal/interrupt.h"

#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "cli/output/json_output.h"
#include "common/terminal/live_lines.h"
#include "vqrvfy.h"

namespace vqrvfy::cli {
namespace {

constexpr int kMaxScratch = 8;
constexpr size_t kMaxPath = 4096;

struct termios g_saved_modes;
bool g_have_modes = false;
struct termios g_held_modes;
std::atomic<bool> g_have_held{false};
bool g_json = false;
bool g_says_sent = false;
char g_scratch[kMaxScratch][kMaxPath];
std::atomic<int> g_scratch_count{0};
std::atomic<std::atomic<int>*> g_deferred{nullptr};
static_assert(std::atomic<int>::is_always_lock_free &&
                  std::atomic<std::atomic<int>*>::is_always_lock_free,
              "the handler touches these: lock-free atomics only");

void Say(const char* text, int fd = 2) {
  ssize_t ignored = ::write(fd, text, std::strlen(text));
  (void)ignored;
}

// The signals that end the command, each with what the command says as it
// goes (written whole from the handler: no formatting there; the JSON line
// opens with "schema_version" as every JSON output does, checked below).
struct Ending {
  int sig;
  const char* said;
  const char* json;
};
constexpr Ending kEndings[] = {
    {SIGINT, "vqrvfy: interrupted\n",
     "{\"schema_version\":1,\"error\":\"interrupted\",\"exit_status\":130}\n"},
    {SIGTERM, "vqrvfy: stopped by SIGTERM\n",
     "{\"schema_version\":1,\"error\":\"stopped by SIGTERM\",\"exit_status\":143}\n"},
    {SIGHUP, "vqrvfy: stopped by SIGHUP\n",
     "{\"schema_version\":1,\"error\":\"stopped by SIGHUP\",\"exit_status\":129}\n"},
    {SIGQUIT, "vqrvfy: stopped by SIGQUIT\n",
     "{\"schema_version\":1,\"error\":\"stopped by SIGQUIT\",\"exit_status\":131}\n"},
    {SIGUSR1, "vqrvfy: stopped by SIGUSR1\n",
     "{\"schema_version\":1,\"error\":\"stopped by SIGUSR1\",\"exit_status\":138}\n"},
    {SIGUSR2, "vqrvfy: stopped by SIGUSR2\n",
     "{\"schema_version\":1,\"error\":\"stopped by SIGUSR2\",\"exit_status\":140}\n"},
    {SIGALRM, "vqrvfy: stopped by SIGALRM\n",
     "{\"schema_version\":1,\"error\":\"stopped by SIGALRM\",\"exit_status\":142}\n"},
};
constexpr bool AllOpenWithSchemaVersion() {
  for (const Ending& e : kEndings) {
    if (!OpensWithSchemaVersion(e.json)) return false;
  }
  return true;
}
static_assert(AllOpenWithSchemaVersion(), "each JSON line opens with the schema version");
static_assert(SIGQUIT == 3 && SIGUSR1 == 10 && SIGUSR2 == 12 && SIGALRM == 14,
              "the exit statuses above are 128 + these numbers");

void OnSignal(int sig) {
  // A send in progress stops itself and says what it left.
  if (std::atomic<int>* flag = g_deferred.load()) {
    int expected = 0;
    flag->compare_exchange_strong(expected, sig);
    return;
  }
  // Both displays are asked: only the one that drew has lines to take down.
  bool module_erased = VqrvfyRestoreTerminal() != 0;
  bool own_erased = EraseLiveLinesAfterInterrupt();
  bool at_line_start = module_erased || own_erased;
  // A run cut short in the middle of a write leaves no half file behind.
  VqrvfyDiscardTemporaries();
  if (g_have_held.load()) {
    ::tcsetattr(0, TCSANOW, &g_held_modes);
  } else if (g_have_modes) {
    ::tcsetattr(0, TCSANOW, &g_saved_modes);
  }
  for (int i = g_scratch_count.load() - 1; i >= 0; --i) {
    struct stat st;
    if (::lstat(g_scratch[i], &st) == 0 && S_ISDIR(st.st_mode)) {
      ::rmdir(g_scratch[i]);
    } else {
      ::unlink(g_scratch[i]);
    }
  }
  if (!at_line_start) Say("\n");
  for (const Ending& e : kEndings) {
    if (e.sig != sig) continue;
    Say(e.said);
    // Whatever stdout still buffers is dropped with _exit: this line is
    // the whole output.
    if (g_json && g_says_sent) {
      // The line without its closing "}\n", then what submit adds.
      ssize_t ignored = ::write(1, e.json, std::strlen(e.json) - 2);
      (void)ignored;
      Say(",\"sent\":false,\"proven\":false}\n", 1);
    } else if (g_json) {
      Say(e.json, 1);
    }
  }
  // As a shell reports a command the signal ended.
  ::_exit(128 + sig);
}

}  // namespace

void InstallInterruptHandlers(bool json, bool says_sent) {
  g_json = json;
  g_says_sent = says_sent;
  g_have_modes = ::isatty(0) == 1 && ::tcgetattr(0, &g_saved_modes) == 0;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnSignal;
  sigfillset(&sa.sa_mask);
  for (const Ending& e : kEndings) ::sigaction(e.sig, &sa, nullptr);
}

void HoldTerminalModes(const struct termios& before) {
  g_have_held.store(false);
  g_held_modes = before;
  g_have_held.store(true);
}

void ReleaseTerminalModes() { g_have_held.store(false); }

void DeferInterrupts(std::atomic<int>* flag) { g_deferred.store(flag); }

void RemoveOnInterrupt(const std::string& path) {
  int n = g_scratch_count.load();
  if (n >= kMaxScratch || path.size() >= kMaxPath) return;
  std::memcpy(g_scratch[n], path.c_str(), path.size() + 1);
  g_scratch_count.store(n + 1);
}

void ForgetScratchFiles() { g_scratch_count.store(0); }

}  // namespace vqrvfy::cli
