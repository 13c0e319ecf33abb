// The pieces both verifications share: the data file's path, the expected
// record count and the common ending.
#include <cstring>

#include "display/dialogs.h"
#include "run/module.h"
#include "verify/data_records.h"

namespace vqrvfy {

Flow VerifyDataFile(Module& m) {
  m.record_count = 0;
  m.data_record_count = 0;
  return m.mode() == '1' ? VerifyTransferFile(m) : VerifyResultFile(m);
}

void BuildDataFilePath(Module& m, char* field) {
  // A path cut by the field ends without its NUL, and the record-file layer
  // refuses to open such a name.
  const char sep[2] = {m.services.platform->PathSeparator(), '\0'};
  FieldBuilder(field, kPathFieldWidth)
      .AddText(m.tc_field(tc::kFolder), tc::kFolder.width)
      .Add(sep)
      .AddText(m.tc_field(tc::kFileName), tc::kFileName.width)
      .Nul();
}

uint64_t ExpectedRecordCount(const char* size, uint64_t bytes_per_record) {
  uint64_t bytes = 0;
  // A size that is not made of digits promises nothing.
  if (!ParseDigits({size, tc::kFileSize.width}, &bytes)) return 0;
  // The quotient with one decimal, truncated, then rounded half up.
  return (bytes * 10 / bytes_per_record + 5) / 10;
}

void FinishVerification(Module& m) {
  RefreshProgress(m);
  // The dialog shows the final count through the pause.
  m.services.display->Flush();
  m.services.platform->SleepMillis(m.services.pause_ms);
  char counted[kRecordCountWidth];
  FormatDigits(m.record_count, counted, kRecordCountWidth);
  if (std::memcmp(counted, m.trailer_record_count.data(), kRecordCountWidth) == 0) return;
  if (m.mode() == '1') {
    message::TrailerCountDiffers(m);
    ShowError(m);
  }
  m.set_result('E');
}

}  // namespace vqrvfy
