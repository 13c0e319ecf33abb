// The error dialog's texts that a verification of a data file can end
// with, written out here on their own so that inspect's prediction is a
// second reading of the module, not a call into it. Texts that end with a
// NUL in ErrorMessage carry it.
#ifndef VQRVFY_INSPECT_PREDICTED_MESSAGES_H_
#define VQRVFY_INSPECT_PREDICTED_MESSAGES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "inspect/analysis.h"

namespace vqrvfy::inspect {

// The first record could not be read ("10": the file is empty).
std::string EmptyFileMessage(FileKind kind, std::string_view status);
// Record `record` (from 1) could not be read.
std::string ReadFailedMessage(FileKind kind, uint64_t record, std::string_view status);
std::string TooManyRecordsMessage(FileKind kind);
std::string TrailerCountTooLargeMessage(FileKind kind);
// A transfer file's trailer count against the records written (a result
// file's mismatch shows no dialog).
std::string CountsDifferMessage();

// 1234567 as "1,234,567".
std::string Grouped(uint64_t n);

}  // namespace vqrvfy::inspect

#endif  // VQRVFY_INSPECT_PREDICTED_MESSAGES_H_
