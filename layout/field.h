// Fields of the module's byte layouts and the helpers every subsystem uses
// on them: an offset and a width, the text they hold, little-endian
// integers, and the building of text fields piece by piece.
#ifndef VQRVFY_LAYOUT_FIELD_H_
#define VQRVFY_LAYOUT_FIELD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/chars/ascii.h"

namespace vqrvfy {

// A field of a byte layout: its offset and width.
struct Field {
  size_t offset;
  size_t width;
  constexpr size_t end() const { return offset + width; }
};

// True when the fields follow one another without gap from 0 to `size`.
constexpr bool Tiles(size_t size, std::initializer_list<Field> fields) {
  size_t at = 0;
  for (const Field& f : fields) {
    if (f.offset != at) return false;
    at = f.end();
  }
  return at == size;
}

// A view of a field inside a byte block.
inline char* At(uint8_t* block, Field f) {
  return reinterpret_cast<char*>(block + f.offset);
}
inline const char* At(const uint8_t* block, Field f) {
  return reinterpret_cast<const char*>(block + f.offset);
}

// The text of a field: its characters before the first NUL, or all of them.
inline std::string_view TextOf(const char* field, size_t width) {
  const void* nul = std::memchr(field, '\0', width);
  return {field, nul ? size_t(static_cast<const char*>(nul) - field) : width};
}
// Text of a field held in a std::array.
template <size_t N>
std::string_view TextOf(const std::array<char, N>& field) {
  return TextOf(field.data(), N);
}

// Trailing spaces removed.
inline std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Little-endian, unaligned integers of the host blocks and panel areas.
inline uint16_t LoadU16(const char* p) {
  uint8_t b[2];
  std::memcpy(b, p, 2);
  return uint16_t(b[0] | (b[1] << 8));
}
inline void StoreU16(char* p, uint16_t v) {
  uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  std::memcpy(p, b, 2);
}
inline int32_t LoadI32(const char* p) {
  uint8_t b[4];
  std::memcpy(b, p, 4);
  return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                 uint32_t(b[3]) << 24);
}

// True when a field holds only blanks and NULs: no value at all.
inline bool IsBlankField(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != ' ' && p[i] != '\0') return false;
  }
  return true;
}

// The position of the first byte of a field that would end or split a line
// of the upload file, or a command, where the field is stamped or sent:
// below 0x20 other than NUL (which only ends a text), or 0x7F. npos when
// there is none.
inline size_t FindControlByte(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != '\0' && IsAsciiControl(static_cast<unsigned char>(p[i]))) return i;
  }
  return std::string_view::npos;
}

// Builds a text field from pieces, as every path and message is built: each
// piece is written after the last; a piece that does not fit whole is cut
// to the room left and ends the building; bytes after the last one written
// keep their content.
class FieldBuilder {
 public:
  FieldBuilder(char* field, size_t width) : field_(field), width_(width) {}

  // Appends the text of a piece (up to its first NUL). Returns *this.
  FieldBuilder& Add(std::string_view piece) {
    if (cut_) return *this;
    size_t room = width_ - used_;
    size_t n = piece.size() <= room ? piece.size() : room;
    std::memcpy(field_ + used_, piece.data(), n);
    used_ += n;
    if (n < piece.size()) cut_ = true;
    return *this;
  }
  FieldBuilder& AddText(const char* field, size_t width) {
    return Add(TextOf(field, width));
  }
  FieldBuilder& Nul() { return Add(std::string_view("\0", 1)); }

  size_t used() const { return used_; }
  // True when some piece did not fit whole.
  bool cut() const { return cut_; }

 private:
  char* field_;
  size_t width_;
  size_t used_ = 0;
  bool cut_ = false;
};

// The lines of a text: a line ends at CR LF, CR or LF; the last line is
// kept even when empty.
inline std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  lines.push_back(line);
  return lines;
}

}  // namespace vqrvfy

#endif  // VQRVFY_LAYOUT_FIELD_H_
