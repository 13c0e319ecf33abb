// The figures of the command's progress display, as text: how much of the
// data file has been read, the rate and the time left, on the shared bar
// (common/terminal/bar.h).
#ifndef VQRVFY_CLI_TERMINAL_PROGRESS_FORMAT_H_
#define VQRVFY_CLI_TERMINAL_PROGRESS_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/terminal/bar.h"

namespace vqrvfy::cli {

// The count in the module's StatusLine, "Verifying: Processing record -
// 12,345,678": the digits after the last '-', edited with commas and
// blanks. None when that part holds anything else or no digit.
std::optional<uint64_t> RecordsInStatus(std::string_view status);

// Bytes read of the data file: records * record_bytes (the record and its
// line end) against file_size, never more than it. A size of 0: not known,
// and neither is the share.
Share ShareRead(uint64_t records, uint64_t record_bytes, uint64_t file_size);

// "45%", right-aligned in four columns; " --%" when not known. 100% only
// once the whole file is read.
std::string PercentText(Share share);

// "950 rec/s", "48.2k rec/s", "1.25M rec/s": three significant digits.
std::string RateText(double records_per_second);

// "0:42 left", "1:02:03 left", ">99 h left"; whole seconds, rounded up.
std::string TimeLeftText(double seconds);

// The seconds the rest of the file takes at this rate; none when the share
// or a rate above zero is missing.
std::optional<double> SecondsLeft(Share share, double records_per_second,
                                  uint64_t record_bytes);

// The rate over the last few seconds, from samples of a growing count.
class RateMeter {
 public:
  // A count at a time in seconds; kept at most every 0.1 s.
  void Add(double at, uint64_t count);
  // Counts per second from the oldest sample kept (at most ~3 s old) to
  // (at, count); none until they are at least 0.1 s apart.
  std::optional<double> PerSecond(double at, uint64_t count) const;

 private:
  std::deque<std::pair<double, uint64_t>> samples_;
};

// What the bar line shows.
struct ProgressFigures {
  Share share;
  std::optional<double> rate;          // records per second
  std::optional<double> seconds_left;
};

// "[█████▌        ]  45%  48.2k rec/s  0:12 left" in `room` columns; the
// rate and the time left give way to the bar on a narrow terminal.
std::string BarLine(const ProgressFigures& figures, size_t room, bool utf8);

// "Fetching the FEIN table from ftp://host:21/ ... 12 s", from a title and
// a server already made fit for the terminal.
std::string FetchLine(std::string_view title, std::string_view server,
                      uint64_t seconds);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_TERMINAL_PROGRESS_FORMAT_H_
