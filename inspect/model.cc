/*
 * Common steps by which a model's prediction is settled, with the digit helpers they share. A run
 * that breaks off goes through Stop, which fixes 'E' and turns reading() false. One read to its
 * end goes through CompareCounts, which ends in Stop only when the counts differ.
 */
#include "inspect/model.h"

#include "inspect/predicted_messages.h"

namespace vqrvfy::inspect {

// An empty field passes.
bool AllDigits(std::string_view field) {
  for (char c : field) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The field must hold digits only: nothing is checked here, and a value past 64 bits wraps.
uint64_t DigitsValue(std::string_view field) {
  uint64_t v = 0;
  for (char c : field) v = v * 10 + uint64_t(c - '0');
  return v;
}

std::string EightDigits(uint64_t value) {
  std::string out(8, '0');
  for (size_t i = 8; i > 0 && value > 0; --i, value /= 10) out[i - 1] = char('0' + value % 10);
  return out;
}

void Model::Stop(Reason reason, std::string message, bool dialog) {
  done_ = true;
  p_.result_code = 'E';
  p_.reason = reason;
  p_.dialog = dialog;
  p_.message = std::move(message);
}

// The first record's failure has a message of its own.
void Model::StopUnread(FileKind kind, uint64_t record, std::string_view status) {
  p_.stopped_at_line = record;
  p_.status = std::string(status);
  if (record == 1) return Stop(Reason::kEmpty, EmptyFileMessage(kind, status));
  Stop(Reason::kUnreadable, ReadFailedMessage(kind, record, status));
}

Prediction Model::CompareCounts(char code, Reason reason, std::string differ_message) {
  // Compared as text: a count of 42 matches only "00000042", not "42" or a blank-padded field.
  if (p_.trailer_record_count != EightDigits(p_.record_count)) {
    const bool dialog = !differ_message.empty();
    Stop(Reason::kCountsDiffer, std::move(differ_message), dialog);
    return p_;
  }
  done_ = true;
  p_.result_code = code;
  p_.reason = reason;
  return p_;
}

}  // namespace vqrvfy::inspect
