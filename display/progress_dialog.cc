// The progress dialog TRANSDLG and the number editing it shares with the
// summary line.
#include <cstring>
#include <string_view>

#include "display/dialogs.h"
#include "layout/digits.h"
#include "layout/panels.h"

namespace vqrvfy {

void EditCount(const char* d, char* out) {
  std::memset(out, ' ', 9);
  size_t first = 0;
  while (first < 7 && d[first] == '0') ++first;
  // Digit i of the eight goes to position i, i + 1 or i + 2 (counting from
  // 0), after the commas at positions 2 and 6 (counting from 0).
  for (size_t i = first; i < 7; ++i) out[i < 2 ? i : i < 5 ? i + 1 : i + 2] = d[i];
  if (first <= 1) out[2] = ',';
  if (first <= 4) out[6] = ',';
  out[9] = d[7];
}

void PercentDone(uint64_t record_count, uint64_t expected, char* out) {
  // With nothing expected there is no share to show: the bar stays empty.
  uint64_t tenths = expected == 0 ? 0 : record_count * 1000 / expected;
  FormatDigits((tenths + 5) / 10 % 1000, out, 3);
}

void ShowProgress(Display* display, Panel& dialog, std::string_view description,
                  uint64_t record_count, uint64_t expected_record_count) {
  WriteProgressLine(dialog, description);
  ShowCount(display, dialog, record_count, expected_record_count);
}

void WriteProgressLine(Panel& dialog, std::string_view description) {
  using namespace transdlg;
  FieldBuilder(dialog.data_chars() + kProgressLine.offset, kProgressLine.width)
      .Add("Verifying record count and structure of ")
      .Add(description)
      .Add(" file.");
}

void ShowCount(Display* display, Panel& dialog, uint64_t record_count,
               uint64_t expected_record_count) {
  using namespace transdlg;
  static constexpr std::string_view kCountPrefix = "Verifying: Processing record - ";
  static_assert(kCountPrefix.size() + 10 + 1 <= kStatusLine.width);
  char* data = dialog.data_chars();
  PercentDone(record_count, expected_record_count, data + kPercentDone.offset);
  // Edited straight into the field: a copy through a small buffer cost
  // more than the editing, at one refresh every ten records.
  char digits[8];
  FormatDigits(record_count, digits, 8);
  char* status = data + kStatusLine.offset;
  std::memcpy(status, kCountPrefix.data(), kCountPrefix.size());
  EditCount(digits, status + kCountPrefix.size());
  status[kCountPrefix.size() + 10] = '\0';
  dialog.set_display_mode(1);
  ShowPanel(display, dialog);
}

}  // namespace vqrvfy
