/*
 * Puts together the dialog texts from the file kind, the record number and the status. Read
 * failures go through WithStatus and end with the status; the limit and mismatch texts end with a
 * NUL instead. The texts are compared or shown as they stand, so spacing and line breaks count.
 */
#include "inspect/predicted_messages.h"

namespace vqrvfy::inspect {
namespace {

constexpr std::string_view kBreak = "\r\n\r\n";
constexpr std::string_view kAtMost = "At most 99,999,999 records can be counted.";
// A string object, since appending the literal "\0" would add nothing: this way the NUL counts in
// size().
const std::string kNul(1, '\0');

std::string KindWord(FileKind kind) {
  return kind == FileKind::kTransfer ? "Transfer" : "Result";
}

std::string WithStatus(const std::string& head, std::string_view status) {
  return head + std::string(kBreak) + "Return Code: " + std::string(status);
}

}  // namespace

std::string EmptyFileMessage(FileKind kind, std::string_view status) {
  return WithStatus("VERIFICATION ERROR: EOF upon reading VQR " + KindWord(kind) + " file!",
                    status);
}

std::string ReadFailedMessage(FileKind kind, uint64_t record, std::string_view status) {
  return WithStatus("VERIFICATION ERROR: Reading record " + Grouped(record) + " of VQR " +
                        KindWord(kind) + " file!",
                    status);
}

std::string TooManyRecordsMessage(FileKind kind) {
  return "VERIFICATION ERROR: Too many records in VQR " + KindWord(kind) + " file!" +
         std::string(kBreak) + std::string(kAtMost) + kNul;
}

std::string TrailerCountTooLargeMessage(FileKind kind) {
  return "VERIFICATION ERROR: Record count in VQR " + KindWord(kind) +
         " trailer is too large!" + std::string(kBreak) + std::string(kAtMost) + kNul;
}

std::string CountsDifferMessage() {
  return "VQR record count in trailer does not equal\r\nthe number of records written!" +
         kNul;
}

std::string Grouped(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left, itself included, are a multiple of three:
    // 1234567 gets them at i = 1 and i = 4. Without i > 0, 123 would become ",123".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace vqrvfy::inspect
