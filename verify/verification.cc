// The pieces both verifications share: the data file's path, the expected
// record count and the count comparison that ends them.
#include <cstring>

#include "display/messages.h"
#include "layout/paths.h"
#include "verify/verification.h"

namespace vqrvfy {

void BuildDataFilePath(Platform* platform, const HostView& host, char* field) {
  // A path cut by the field ends without its NUL, and the record-file layer
  // refuses to open such a name.
  const char sep[2] = {platform->PathSeparator(), '\0'};
  FieldBuilder(field, kPathFieldWidth)
      .AddText(host.folder(), tc::kFolder.width)
      .Add(sep)
      .AddText(host.file_name(), tc::kFileName.width)
      .Nul();
}

uint64_t ExpectedRecordCount(const char* size, uint64_t bytes_per_record) {
  uint64_t bytes = 0;
  // A size that is not made of digits promises nothing.
  if (!ParseDigits({size, tc::kFileSize.width}, &bytes)) return 0;
  // The quotient with one decimal, truncated, then rounded half up.
  return (bytes * 10 / bytes_per_record + 5) / 10;
}

Outcome CompareCounts(char mode, const Tally& tally) {
  char counted[kRecordCountWidth];
  FormatDigits(tally.record_count, counted, kRecordCountWidth);
  if (std::memcmp(counted, tally.trailer_record_count.data(), kRecordCountWidth) == 0) {
    return std::nullopt;
  }
  return mode == '1' ? message::TrailerCountDiffers() : message::ResultCountDiffers();
}

}  // namespace vqrvfy
