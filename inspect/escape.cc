#include "inspect/escape.h"

#include "inspect/printable.h"

namespace vqrvfy::inspect {
namespace {

void AppendEscaped(std::string* out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  switch (c) {
    case '\r': *out += "\\r"; return;
    case '\n': *out += "\\n"; return;
    case '\t': *out += "\\t"; return;
    case '\\': *out += "\\\\"; return;
    case '"': *out += "\\\""; return;
    default: break;
  }
  if (IsPrintable(c)) {
    *out += char(c);
    return;
  }
  *out += "\\x";
  *out += kHex[c >> 4];
  *out += kHex[c & 15];
}

}  // namespace

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (char c : bytes) AppendEscaped(&out, static_cast<unsigned char>(c));
  return out;
}

std::string Quoted(std::string_view bytes) { return "\"" + Escaped(bytes) + "\""; }

std::string ByteName(unsigned char c) {
  if (IsPrintable(c)) return Quoted(std::string_view(reinterpret_cast<const char*>(&c), 1));
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
}

}  // namespace vqrvfy::inspect
