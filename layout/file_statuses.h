// The two-character file statuses that the record files leave
// (recfile/record_file.h), each with what it means: one table for the
// module, which gives the codes, and the command, which explains them to
// the operator. "00" success, "10" end of file, "35" and "92" failed opens;
// failed reads, writes and closes use ISO COBOL codes.
#ifndef VQRVFY_LAYOUT_FILE_STATUSES_H_
#define VQRVFY_LAYOUT_FILE_STATUSES_H_

#include <string_view>

namespace vqrvfy {

struct FileStatusMeaning {
  std::string_view code;   // two characters
  std::string_view words;  // for the operator: no capital, no full stop
};

inline constexpr FileStatusMeaning kFileStatusMeanings[] = {
    {"00", "success"},
    {"04", "a record whose length does not fit: data past the record length, "
           "or a last line cut short without its line end"},
    {"10", "the end of the file: there was no record to read"},
    {"30", "an I/O error while the file was read or written"},
    {"34", "the disk is full (or the file would pass a size limit)"},
    {"35", "no such file"},
    {"41", "the file is open already"},
    {"42", "a close of a file that is not open"},
    {"46", "a read after the end of the file"},
    {"47", "a read of a file not open for input"},
    {"48", "a write to a file not open for output"},
    {"92", "the file could not be opened: a folder, a device, no rights, "
           "or a name too long for its field"},
};

// What a status means; "" for a code that no record file gives.
constexpr std::string_view FileStatusWords(std::string_view code) {
  for (const FileStatusMeaning& m : kFileStatusMeanings) {
    if (m.code == code) return m.words;
  }
  return {};
}

}  // namespace vqrvfy

#endif  // VQRVFY_LAYOUT_FILE_STATUSES_H_
