#include "tools/json.h"

#include <cstdio>

namespace vqrvfy::cli {
namespace {

void SkipBlanks(std::string_view s, size_t* i) {
  while (*i < s.size() && (s[*i] == ' ' || s[*i] == '\t' || s[*i] == '\r' ||
                           s[*i] == '\n')) {
    ++*i;
  }
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code comes from four hex digits, so it is at most 0xFFFF and three bytes are enough: 0x20AC
// gives E2 82 AC.
void AppendUtf8(std::string* out, unsigned code) {
  if (code < 0x80) {
    *out += char(code);
  } else if (code < 0x800) {
    *out += char(0xC0 | (code >> 6));
    *out += char(0x80 | (code & 0x3F));
  } else {
    *out += char(0xE0 | (code >> 12));
    *out += char(0x80 | ((code >> 6) & 0x3F));
    *out += char(0x80 | (code & 0x3F));
  }
}

// On success the index stands just past the closing quote. Text that ends before that quote, or an
// unknown escape, gives false, with out possibly holding the part read so far.
bool ReadString(std::string_view s, size_t* i, std::string* out) {
  if (*i >= s.size() || s[*i] != '"') return false;
  ++*i;
  out->clear();
  while (*i < s.size()) {
    char c = s[(*i)++];
    if (c == '"') return true;
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (*i >= s.size()) return false;
    char e = s[(*i)++];
    switch (e) {
      case '"': case '\\': case '/': *out += e; break;
      case 'b': *out += '\b'; break;
      case 'f': *out += '\f'; break;
      case 'n': *out += '\n'; break;
      case 'r': *out += '\r'; break;
      case 't': *out += '\t'; break;
      case 'u': {
        // All four digits must be inside the text before any of them is read.
        if (*i + 4 > s.size()) return false;
        unsigned code = 0;
        for (int k = 0; k < 4; ++k) {
          int h = Hex(s[*i + k]);
          if (h < 0) return false;
          code = code * 16 + unsigned(h);
        }
        *i += 4;
        // The module's text is 8-bit: \u0000-\u00FF are its bytes.
        if (code <= 0xFF) *out += char(code);
        else AppendUtf8(out, code);
        break;
      }
      default: return false;
    }
  }
  return false;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", c);
          out += esc;
        } else {
          out += char(c);
        }
    }
  }
  return out + "\"";
}

void JsonObject::Key(std::string_view key) {
  // The body starts as "{", so a size of 1 means no key has been added and no comma is due.
  if (body_.size() > 1) body_ += ',';
  body_ += JsonString(key);
  body_ += ':';
}
JsonObject& JsonObject::Add(std::string_view key, std::string_view text) {
  Key(key);
  body_ += JsonString(text);
  return *this;
}
JsonObject& JsonObject::AddNumber(std::string_view key, uint64_t value) {
  Key(key);
  body_ += std::to_string(value);
  return *this;
}
JsonObject& JsonObject::AddBool(std::string_view key, bool value) {
  Key(key);
  body_ += value ? "true" : "false";
  return *this;
}
JsonObject& JsonObject::AddNull(std::string_view key) {
  Key(key);
  body_ += "null";
  return *this;
}
JsonObject& JsonObject::AddRaw(std::string_view key, std::string_view json) {
  Key(key);
  body_ += json;
  return *this;
}

// If a key occurs twice, the last value wins. When the result is false, the map may still hold the
// pairs read before the error.
bool ReadFlatObject(std::string_view s, std::map<std::string, std::string>* out) {
  out->clear();
  size_t i = 0;
  SkipBlanks(s, &i);
  if (i >= s.size() || s[i++] != '{') return false;
  SkipBlanks(s, &i);
  if (i < s.size() && s[i] == '}') return true;
  for (;;) {
    std::string key, value;
    // After a comma a key has to follow, so {"a":1,} fails here at the brace.
    SkipBlanks(s, &i);
    if (!ReadString(s, &i, &key)) return false;
    SkipBlanks(s, &i);
    if (i >= s.size() || s[i++] != ':') return false;
    SkipBlanks(s, &i);
    if (i < s.size() && s[i] == '"') {
      if (!ReadString(s, &i, &value)) return false;
    } else {
      // A bare value runs up to a comma, brace or space and is kept as text without a check of its
      // form: {"a":12} gives "12". An empty one, as in {"a":}, is refused.
      size_t start = i;
      while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ' ') ++i;
      value = std::string(s.substr(start, i - start));
      if (value.empty()) return false;
    }
    (*out)[key] = value;
    SkipBlanks(s, &i);
    if (i >= s.size()) return false;
    char c = s[i++];
    if (c == '}') return true;
    if (c != ',') return false;
  }
}

}  // namespace vqrvfy::cli
