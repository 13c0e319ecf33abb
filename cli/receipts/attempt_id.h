// The names and times of the receipts and the ledger: an attempt's ID
// becomes a file name in RECEIPTS/, so only an ID of the one shape is ever
// taken as one.
#ifndef VQRVFY_CLI_RECEIPTS_ATTEMPT_ID_H_
#define VQRVFY_CLI_RECEIPTS_ATTEMPT_ID_H_

#include <string>
#include <string_view>

namespace vqrvfy::cli {

// Whether `text` is an attempt's ID: 8 digits, 'T', 6 digits, 'Z', '-' and
// 8 lower-case hex digits ("20261215T071043Z-1a2b3c4d"), nothing more.
bool IsAttemptId(std::string_view text);

// Whether `text` is a time as UtcTimestamp writes it: "2026-12-15T07:10:43Z".
bool IsUtcTimestamp(std::string_view text);

// Whether `text` is a SHA-256 as the receipts write it: 64 lower-case hex
// digits.
bool IsSha256Hex(std::string_view text);

// 8 random lower-case hex digits: an attempt's own part of its ID, and the
// mark of a temporary name.
std::string RandomHex8();

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_RECEIPTS_ATTEMPT_ID_H_
