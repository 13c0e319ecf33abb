/*
 * Turns record counts and times into the pieces of a progress line. A count parsed from status
 * text can be scaled to a share of the file, and a rate from RateMeter turns that share into time
 * left; BarLine fits the results to the terminal. Unknown figures come out as an empty optional,
 * an empty string or " --%" instead of a made-up number. Only RateMeter keeps state between calls.
 */
#include "cli/terminal/progress_format.h"

#include <cmath>
#include <cstdio>

namespace vqrvfy::cli {
namespace {

constexpr double kSampleEvery = 0.1;  // seconds between samples kept
constexpr double kWindow = 3.0;       // seconds the rate looks back
constexpr double kMinSpan = 0.1;      // seconds before a rate is given
constexpr size_t kMinBar = 10;        // columns the bar keeps on a narrow terminal
constexpr uint64_t kMaxDigits = 19;   // what fits a uint64_t

std::string Printed(const char* format, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

// Three significant digits: "9.50", "95.0", "950".
std::string ThreeDigits(double v) {
  // The limits sit where rounding would add a digit: 9.996 under "%.2f" would print "10.00", so it
  // goes on to "%.1f" and prints "10.0".
  if (v < 9.995) return Printed("%.2f", v);
  if (v < 99.95) return Printed("%.1f", v);
  return Printed("%.0f", v);
}

}  // namespace

// Reads the number after the last dash, skipping commas and spaces: "x - 1,234" gives 1234. Any
// other character there, or no digit at all, gives nothing.
std::optional<uint64_t> RecordsInStatus(std::string_view status) {
  size_t dash = status.rfind('-');
  if (dash == std::string_view::npos) return std::nullopt;
  uint64_t n = 0;
  uint64_t digits = 0;
  for (char c : status.substr(dash + 1)) {
    if (c == ',' || c == ' ') continue;
    // Refusing a twentieth digit keeps the multiplication below from overflowing.
    if (c < '0' || c > '9' || digits == kMaxDigits) return std::nullopt;
    n = n * 10 + uint64_t(c - '0');
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return n;
}

Share ShareRead(uint64_t records, uint64_t record_bytes, uint64_t file_size) {
  Share s;
  s.total = file_size;
  if (file_size == 0 || record_bytes == 0) return s;
  // Dividing first avoids an overflow in the product. With a 1000-byte file and 300-byte records,
  // 3 records give 900 and 4 are capped at 1000.
  s.done = records > file_size / record_bytes ? file_size : records * record_bytes;
  return s;
}

std::string PercentText(Share share) {
  if (!share.known()) return " --%";
  // Padding to three digits matches the width of " --%", so the bar keeps its length as the figure
  // grows.
  return Printed("%3.0f%%", double(PartsOf(share, 100)));
}

std::string RateText(double r) {
  if (!std::isfinite(r) || r < 0) return "";
  // From 999.5 on, "%.0f" would round to 1000, so the next unit takes over: 999.5 prints as "1.00k
  // rec/s".
  if (r < 999.5) return Printed("%.0f", r) + " rec/s";
  static constexpr struct {
    double size;
    const char* name;
  } kUnits[] = {{1e3, "k"}, {1e6, "M"}, {1e9, "G"}};
  for (const auto& unit : kUnits) {
    double v = r / unit.size;
    if (v < 999.5 || unit.size == 1e9) return ThreeDigits(v) + unit.name + " rec/s";
  }
  return "";
}

std::string TimeLeftText(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return "";
  if (seconds >= 100.0 * 3600) return ">99 h left";
  // Rounded up, so time remaining does not show as zero: 0.2 s gives "0:01 left".
  auto s = uint64_t(std::ceil(seconds));
  char buf[32];
  if (s >= 3600) {
    std::snprintf(buf, sizeof buf, "%u:%02u:%02u left", unsigned(s / 3600),
                  unsigned(s / 60 % 60), unsigned(s % 60));
  } else {
    std::snprintf(buf, sizeof buf, "%u:%02u left", unsigned(s / 60), unsigned(s % 60));
  }
  return buf;
}

std::optional<double> SecondsLeft(Share share, double records_per_second,
                                  uint64_t record_bytes) {
  // Written as !(x > 0) so that a NaN rate is refused along with zero and negative ones.
  if (!share.known() || record_bytes == 0 || !(records_per_second > 0)) {
    return std::nullopt;
  }
  // Capping done at total keeps the unsigned subtraction from wrapping.
  double rest = double(share.total - (share.done < share.total ? share.done : share.total));
  return rest / (records_per_second * double(record_bytes));
}

// Drops the oldest sample only once the next one is 3 s old, so the front still spans the window.
// With samples at 0, 1 and 3 s, a call at 4 s drops the first and keeps the other two.
void RateMeter::Add(double at, uint64_t count) {
  // A count that goes back starts over.
  if (!samples_.empty() && count < samples_.back().second) samples_.clear();
  if (samples_.empty() || at - samples_.back().first >= kSampleEvery) {
    samples_.emplace_back(at, count);
  }
  while (samples_.size() >= 2 && at - samples_[1].first >= kWindow) samples_.pop_front();
}

std::optional<double> RateMeter::PerSecond(double at, uint64_t count) const {
  if (samples_.empty()) return std::nullopt;
  auto [since, from] = samples_.front();
  double span = at - since;
  // Too short a span would give a wild rate, and a count below the sample's would wrap in the
  // subtraction.
  if (span < kMinSpan || count < from) return std::nullopt;
  return double(count - from) / span;
}

std::string BarLine(const ProgressFigures& f, size_t room, bool utf8) {
  std::string percent = " " + PercentText(f.share);
  std::string rate = f.rate ? "  " + RateText(*f.rate) : "";
  std::string left = f.seconds_left ? "  " + TimeLeftText(*f.seconds_left) : "";
  // The columns left for the bar inside its brackets.
  auto bar_room = [room](size_t text) { return room > text + 2 ? room - text - 2 : 0; };
  // The time left gives way first, then the rate; the percentage stays. In 40 columns, texts of 5,
  // 13 and 11 leave the bar 9, so the time goes and the bar gets 20.
  if (bar_room(percent.size() + rate.size() + left.size()) < kMinBar) left.clear();
  if (bar_room(percent.size() + rate.size()) < kMinBar) rate.clear();
  return BarWithText(f.share, percent + rate + left, room, utf8);
}

std::string FetchLine(std::string_view title, std::string_view server,
                      uint64_t seconds) {
  std::string line(title);
  if (!server.empty()) line += " from " + std::string(server);
  return line + " ... " + std::to_string(seconds) + " s";
}

}  // namespace vqrvfy::cli
