// Bytes from the file on their way to a terminal: never obeyed, always
// shown.
#ifndef VQRVFY_INSPECT_ESCAPE_H_
#define VQRVFY_INSPECT_ESCAPE_H_

#include <string>
#include <string_view>

namespace vqrvfy::inspect {

// `bytes` with CR, LF and TAB as \r \n \t, backslash and quote escaped,
// every other byte that is not printable ASCII as \xHH.
std::string Escaped(std::string_view bytes);

// Escaped(bytes) in double quotes.
std::string Quoted(std::string_view bytes);

// One byte as \xHH, or the character itself in quotes when printable.
std::string ByteName(unsigned char c);

}  // namespace vqrvfy::inspect

#endif  // VQRVFY_INSPECT_ESCAPE_H_
