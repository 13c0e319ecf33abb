// The host's three blocks (TransferControl, HostStatus, ReportText) and the
// helpers that every subsystem uses on fixed-width fields.
#ifndef VQRVFY_RUN_CONTROL_BLOCKS_H_
#define VQRVFY_RUN_CONTROL_BLOCKS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "vqrvfy.h"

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

// TransferControl, 989 bytes: Mode (0,1), FileType (1,1), Folder (2,100),
// FileName (102,20), FileSize (122,8), LogCount (130,2), LogEntries
// (132,850), FtpSession (982,4), reserved (986,2), ResultCode (988,1).
namespace tc {
constexpr size_t kSize = VQRVFY_TRANSFER_CONTROL_SIZE;
constexpr Field kMode{0, 1};
constexpr Field kFileType{1, 1};
constexpr Field kFolder{2, 100};
constexpr Field kFileName{102, 20};
constexpr Field kFileSize{122, 8};
constexpr Field kLogCount{130, 2};
constexpr Field kLogEntries{132, 850};
constexpr Field kFtpSession{982, 4};
constexpr Field kReserved{986, 2};
constexpr Field kResultCode{988, 1};
static_assert(Tiles(kSize, {kMode, kFileType, kFolder, kFileName, kFileSize,
                            kLogCount, kLogEntries, kFtpSession, kReserved,
                            kResultCode}));
static_assert(kFolder.offset == VQRVFY_TC_FOLDER &&
              kFileName.offset == VQRVFY_TC_FILE_NAME &&
              kFileSize.offset == VQRVFY_TC_FILE_SIZE &&
              kLogCount.offset == VQRVFY_TC_LOG_COUNT &&
              kLogEntries.offset == VQRVFY_TC_LOG_ENTRIES &&
              kFtpSession.offset == VQRVFY_TC_FTP_SESSION &&
              kResultCode.offset == VQRVFY_TC_RESULT_CODE);
}  // namespace tc

// LogEntry, 17 bytes: LogDate MM/DD/YYYY (0,10), a space (10,1),
// LogSubmittedCount six digits (11,6).
namespace log_entry {
constexpr size_t kSize = VQRVFY_LOG_ENTRY_SIZE;
constexpr size_t kMax = VQRVFY_LOG_ENTRY_MAX;
constexpr Field kDate{0, 10};
constexpr Field kGap{10, 1};
constexpr Field kSubmitted{11, 6};
static_assert(Tiles(kSize, {kDate, kGap, kSubmitted}));
static_assert(kSize * kMax == tc::kLogEntries.width);
}  // namespace log_entry

// HostStatus, 34 bytes: host's own (0,31), DownloadFlag (31,1), host's own
// (32,2).
namespace hs {
constexpr size_t kSize = VQRVFY_HOST_STATUS_SIZE;
constexpr Field kHead{0, 31};
constexpr Field kDownloadFlag{31, 1};
constexpr Field kTail{32, 2};
static_assert(Tiles(kSize, {kHead, kDownloadFlag, kTail}));
static_assert(kDownloadFlag.offset == VQRVFY_HS_DOWNLOAD_FLAG);
}  // namespace hs

// ReportText: 5000 bytes of NUL-terminated host text.
constexpr size_t kReportTextSize = VQRVFY_REPORT_TEXT_SIZE;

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

// Little-endian, unaligned integers of the host blocks.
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

// The position of the first byte of a field that would end or split a line
// of the upload file, or a command, where the field is stamped or sent:
// below 0x20 other than NUL (which only ends a text), or 0x7F. npos when
// there is none.
inline size_t FindControlByte(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if ((c < 0x20 && c != 0) || c == 0x7F) return i;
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

}  // namespace vqrvfy

#endif  // VQRVFY_RUN_CONTROL_BLOCKS_H_
