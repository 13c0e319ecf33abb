// Lines kept live on a terminal: drawn in place over themselves, and taken
// down before anything else is written there. The library's tty display
// and the command's terminal display draw their progress and their fetch
// line this way.
#ifndef VQRVFY_COMMON_TERMINAL_LIVE_LINES_H_
#define VQRVFY_COMMON_TERMINAL_LIVE_LINES_H_

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vqrvfy {

class LiveLines {
 public:
  explicit LiveLines(int fd) : fd_(fd) {}
  LiveLines(const LiveLines&) = delete;
  LiveLines& operator=(const LiveLines&) = delete;
  // Takes the live lines down; the signal handler leaves fd alone from then
  // on.
  ~LiveLines();

  // The columns a line may use: one less than the terminal's width, so that
  // no line wraps and moving up by the line count finds the top; 20 to 80.
  size_t Room() const;

  // How many lines are live now; 0 when nothing is drawn in place.
  size_t Count();

  // The lines in place of those live now, in one write with the cursor
  // hidden meanwhile; the cursor then rests at the start of the line below.
  // Lines are drawn as they are: escaped and cut to Room() by the caller.
  // Nothing is drawn once EraseLiveLinesAfterInterrupt has run.
  void Draw(const std::vector<std::string>& lines);

  // Takes the live lines off the screen; the cursor goes to where they began.
  void Erase();

  // Leaves the live lines on screen as they were last drawn: what comes
  // next goes below them, and the next Draw starts a block of its own.
  void Keep();

  // Text written below whatever is on screen, the live lines taken down
  // first. Written after an interruption too: an error the operator must
  // see is never dropped.
  void Write(std::string_view text);

 private:
  void EraseLocked();

  const int fd_;
  std::mutex mu_;
  size_t live_ = 0;
};

// For a signal handler: takes down the lines the last draw of this program
// (of this library, in a host) left live, shows the cursor, and stops every
// later draw. Async-signal-safe. True when lines were taken down, which
// leaves the cursor at a line start.
bool EraseLiveLinesAfterInterrupt();

}  // namespace vqrvfy

#endif  // VQRVFY_COMMON_TERMINAL_LIVE_LINES_H_
