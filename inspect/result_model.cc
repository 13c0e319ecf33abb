// The result file: every record counted, the trailers' counts summed, the
// sum against RecordCount; a mismatch ends in 'E' without a dialog.
#include "inspect/model.h"
#include "inspect/predicted_messages.h"

namespace vqrvfy::inspect {
namespace {

constexpr FileKind kKind = FileKind::kResult;

class ResultModel final : public Model {
 public:
  void Record(char type, std::string_view count, bool readable) override;
  Prediction End() override;

 private:
  void AddTrailerCount(std::string_view count);
};

void ResultModel::Record(char type, std::string_view count, bool readable) {
  if (done_) return;
  if (!readable) return StopUnread(kKind, p_.record_count + 1, "04");
  if (p_.record_count >= kMaxRecordCount) {
    return Stop(Reason::kTooManyRecords, TooManyRecordsMessage(kKind));
  }
  ++p_.record_count;
  if (type == 'T') AddTrailerCount(count);
}

// Once the sum or a count is not digits the sum stays so and never
// matches.
void ResultModel::AddTrailerCount(std::string_view count) {
  std::string& sum = p_.trailer_record_count;
  if (!AllDigits(sum)) return;
  if (!AllDigits(count)) {
    sum = std::string(count);
    return;
  }
  const uint64_t total = DigitsValue(sum) + DigitsValue(count);
  if (total > kMaxRecordCount) {
    return Stop(Reason::kTrailerCountTooLarge, TrailerCountTooLargeMessage(kKind));
  }
  sum = EightDigits(total);
}

Prediction ResultModel::End() {
  if (!done_ && p_.record_count == 0) StopUnread(kKind, 1, "10");
  if (done_) return p_;
  // A result file's counts that differ show no dialog.
  return CompareCounts(' ', Reason::kCounted, "");
}

}  // namespace

std::unique_ptr<Model> MakeResultModel() { return std::make_unique<ResultModel>(); }

}  // namespace vqrvfy::inspect
