// What a verification does with the records it reads, modelled on its own:
// the repairs, the counting, the comparison, the end the run comes to.
// Fed every line of the file in order; a model stops at the first record
// the run would stop at and ignores the rest.
#ifndef VQRVFY_INSPECT_MODEL_H_
#define VQRVFY_INSPECT_MODEL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "inspect/analysis.h"

namespace vqrvfy::inspect {

// RecordCount and the trailers' counts stop at eight digits.
constexpr uint64_t kMaxRecordCount = 99999999;

class Model {
 public:
  virtual ~Model() = default;
  // The next line: its record's type and trailer count field, and whether
  // the reader takes it as a record (false: status 04).
  virtual void Record(char type, std::string_view count, bool readable) = 0;
  // The end of the file.
  virtual Prediction End() = 0;

  // Whether the run is still reading records, and its counts so far.
  bool reading() const { return !done_; }
  uint64_t record_count() const { return p_.record_count; }
  const std::string& trailer_record_count() const { return p_.trailer_record_count; }

 protected:
  // Ends the run in 'E': the reason and the dialog's text (no dialog when
  // !dialog).
  void Stop(Reason reason, std::string message, bool dialog = true);
  // Ends the run on a record the reader refused.
  void StopUnread(FileKind kind, uint64_t record, std::string_view status);
  // The end of a run read to the last record: TrailerRecordCount against
  // RecordCount, then the result `code` for `reason`, or 'E' with
  // `differ_message` (no dialog where it is empty).
  Prediction CompareCounts(char code, Reason reason, std::string differ_message);

  Prediction p_;
  bool done_ = false;
};

std::unique_ptr<Model> MakeTransferModel();
std::unique_ptr<Model> MakeResultModel();

// Shared by both models.
bool AllDigits(std::string_view field);
uint64_t DigitsValue(std::string_view field);  // of a field of digits
std::string EightDigits(uint64_t value);       // with leading zeros

}  // namespace vqrvfy::inspect

#endif  // VQRVFY_INSPECT_MODEL_H_
