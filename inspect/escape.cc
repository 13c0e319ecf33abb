/*
 * Wraps the shared vqrvfy::Escaped() with the spellings for text and for single bytes.
 */
#include "inspect/escape.h"

#include "common/chars/spellings.h"
#include "inspect/printable.h"

namespace vqrvfy::inspect {

std::string Escaped(std::string_view bytes) { return vqrvfy::Escaped(bytes, kInspectSpelling); }

std::string Quoted(std::string_view bytes) { return "\"" + Escaped(bytes) + "\""; }

std::string ByteName(unsigned char c) {
  const std::string_view byte(reinterpret_cast<const char*>(&c), 1);
  // A printable quote or backslash still comes out escaped, since Quoted() calls Escaped().
  return IsPrintable(c) ? Quoted(byte) : vqrvfy::Escaped(byte, kInspectByteSpelling);
}

}  // namespace vqrvfy::inspect
