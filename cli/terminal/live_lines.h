// The lines that the command's terminal display keeps live on stderr: drawn
// in place over themselves, and taken down before anything else is written
// there (the error box, the outcome, an interruption's message).
#ifndef VQRVFY_CLI_TERMINAL_LIVE_LINES_H_
#define VQRVFY_CLI_TERMINAL_LIVE_LINES_H_

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vqrvfy::cli {

class LiveLines {
 public:
  explicit LiveLines(int fd) : fd_(fd) {}
  LiveLines(const LiveLines&) = delete;
  LiveLines& operator=(const LiveLines&) = delete;
  ~LiveLines() { Erase(); }

  // The columns a line may use: one less than the terminal's width, so that
  // no line wraps and moving up by the line count finds the top; 20 to 80.
  size_t Room() const;

  // The lines in place of those live now, in one write with the cursor
  // hidden meanwhile; the cursor then rests at the start of the line below.
  // Lines are drawn as they are: escaped and cut to Room() by the caller.
  void Draw(const std::vector<std::string>& lines);

  // Takes the live lines off the screen; the cursor goes to where they began.
  void Erase();

  // Text written below whatever is on screen, live lines taken down first.
  void Write(std::string_view text);

 private:
  void EraseLocked();

  const int fd_;
  std::mutex mu_;
  size_t live_ = 0;
};

// For a signal handler: takes down the lines the last draw left live,
// shows the cursor, and stops every later draw. Async-signal-safe. True
// when lines were taken down, which leaves the cursor at a line start.
bool EraseLiveLinesAfterInterrupt();

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_TERMINAL_LIVE_LINES_H_
