// The transfer file: a header is inserted when the first record is not
// one (raising each trailer's count by one), a trailer generated when none
// is read; 'U' once the upload file is written, then the last trailer's
// count against RecordCount.
#include "inspect/model.h"
#include "inspect/predicted_messages.h"

namespace vqrvfy::inspect {
namespace {

constexpr FileKind kKind = FileKind::kTransfer;

class TransferModel final : public Model {
 public:
  void Record(char type, std::string_view count, bool readable) override;
  Prediction End() override;

 private:
  bool Count();
  void TakeTrailer(std::string_view count);

  uint64_t read_ = 0;  // records the reader delivered
  bool trailer_seen_ = false;
};

void TransferModel::Record(char type, std::string_view count, bool readable) {
  if (done_) return;
  if (!readable) return StopUnread(kKind, read_ + 1, "04");
  if (read_++ == 0 && type != 'H') {
    p_.header_inserted = true;
    p_.record_count = 1;
  }
  if (Count() && type == 'T') TakeTrailer(count);
}

// One more record in RecordCount, which holds eight digits at most.
bool TransferModel::Count() {
  if (p_.record_count >= kMaxRecordCount) {
    Stop(Reason::kTooManyRecords, TooManyRecordsMessage(kKind));
    return false;
  }
  ++p_.record_count;
  return true;
}

// The last trailer read is the one compared; a count that is not digits
// is kept as it stands and never matches.
void TransferModel::TakeTrailer(std::string_view count) {
  trailer_seen_ = true;
  if (!p_.header_inserted || !AllDigits(count)) {
    p_.trailer_record_count = std::string(count);
    return;
  }
  const uint64_t stated = DigitsValue(count);
  if (stated >= kMaxRecordCount) {
    return Stop(Reason::kTrailerCountTooLarge, TrailerCountTooLargeMessage(kKind));
  }
  p_.trailer_record_count = EightDigits(stated + 1);
}

Prediction TransferModel::End() {
  if (!done_ && read_ == 0) StopUnread(kKind, 1, "10");
  if (done_) return p_;
  if (!trailer_seen_) {
    if (!Count()) return p_;
    p_.trailer_generated = true;
    p_.trailer_record_count = EightDigits(p_.record_count);
  }
  return CompareCounts('U', Reason::kVerified, CountsDifferMessage());
}

}  // namespace

std::unique_ptr<Model> MakeTransferModel() { return std::make_unique<TransferModel>(); }

}  // namespace vqrvfy::inspect
