// The byte checks that every line goes through, a word at a time.
#ifndef VQRVFY_INSPECT_PRINTABLE_H_
#define VQRVFY_INSPECT_PRINTABLE_H_

#include <cstddef>

namespace vqrvfy::inspect {

// Printable ASCII, 0x20-0x7E: what a record's characters should be.
inline bool IsPrintable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// True when every byte of p[0, n) is printable.
bool AllPrintable(const char* p, size_t n);

// True when every byte of p[0, n) is a blank.
bool AllBlank(const char* p, size_t n);

}  // namespace vqrvfy::inspect

#endif  // VQRVFY_INSPECT_PRINTABLE_H_
