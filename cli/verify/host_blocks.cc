/*
 * Turns a CallInput into the raw bytes of the three blocks and, after the module has run, turns
 * the same bytes into a CallOutcome. The call to VQRVFY comes between FillBlocks and ReadBlocks on
 * one HostBlocks, because the answer is given in place: Folder and FileName carry the data file in
 * and may name the upload file afterwards.
 */
#include "cli/verify/host_blocks.h"

#include <cstring>

namespace vqrvfy::cli {
namespace {

// Each width is the distance to the next field's offset, so it holds only while the two fields are
// neighbours in the header.
constexpr size_t kFolderWidth = VQRVFY_TC_FILE_NAME - VQRVFY_TC_FOLDER;
constexpr size_t kNameWidth = VQRVFY_TC_FILE_SIZE - VQRVFY_TC_FILE_NAME;
constexpr size_t kSizeWidth = VQRVFY_TC_LOG_COUNT - VQRVFY_TC_FILE_SIZE;

// A text field: the text, then a NUL when it is shorter than the field.
void PutText(uint8_t* field, size_t width, const std::string& text) {
  // Longer text is cut silently; PrepareInput settles the fit beforehand.
  size_t n = text.size() < width ? text.size() : width;
  std::memcpy(field, text.data(), n);
  if (n < width) field[n] = 0;
}

std::string GetText(const uint8_t* field, size_t width) {
  const char* p = reinterpret_cast<const char*>(field);
  // A field filled to its last byte has no NUL, so the whole width is then the text.
  const void* nul = std::memchr(p, 0, width);
  return std::string(p, nul ? static_cast<const char*>(nul) - p : width);
}

}  // namespace

void FillBlocks(const CallInput& in, HostBlocks* b) {
  uint8_t* tc = b->transfer_control.data();
  std::memset(tc, ' ', b->transfer_control.size());
  std::memset(b->host_status.data(), ' ', b->host_status.size());
  std::memset(b->report_text.data(), 0, b->report_text.size());
  tc[VQRVFY_TC_MODE] = uint8_t(in.mode);
  tc[VQRVFY_TC_FILE_TYPE] = uint8_t(in.file_type);
  PutText(tc + VQRVFY_TC_FOLDER, kFolderWidth, in.folder);
  PutText(tc + VQRVFY_TC_FILE_NAME, kNameWidth, in.name);
  uint64_t size = in.size;
  // Written from the last digit back, zero-padded: 1234 becomes 00001234.
  for (size_t i = kSizeWidth; i > 0; --i, size /= 10) {
    tc[VQRVFY_TC_FILE_SIZE + i - 1] = uint8_t('0' + size % 10);
  }
  // The count is binary: left as two spaces it would read as 8224 entries.
  uint8_t zero[2] = {0, 0};
  std::memcpy(tc + VQRVFY_TC_LOG_COUNT, zero, 2);
  uint32_t s = uint32_t(in.session);
  uint8_t le[4] = {uint8_t(s), uint8_t(s >> 8), uint8_t(s >> 16), uint8_t(s >> 24)};
  std::memcpy(tc + VQRVFY_TC_FTP_SESSION, le, 4);
}

CallOutcome ReadBlocks(const HostBlocks& b) {
  const uint8_t* tc = b.transfer_control.data();
  CallOutcome out;
  out.result = char(tc[VQRVFY_TC_RESULT_CODE]);
  out.folder = GetText(tc + VQRVFY_TC_FOLDER, kFolderWidth);
  out.name = GetText(tc + VQRVFY_TC_FILE_NAME, kNameWidth);

  const char* text = b.report_text.data();
  const void* nul = std::memchr(text, 0, b.report_text.size());
  std::string report(text, nul ? static_cast<const char*>(nul) - text
                               : b.report_text.size());
  // "A\r\nB\r\n" gives A and B with no empty third line; a last line without CRLF is kept too.
  size_t at = 0;
  while (at < report.size()) {
    size_t end = report.find("\r\n", at);
    if (end == std::string::npos) end = report.size();
    out.summary.push_back(report.substr(at, end - at));
    at = end + 2;
  }

  uint8_t count_le[2];
  std::memcpy(count_le, tc + VQRVFY_TC_LOG_COUNT, 2);
  size_t count = size_t(count_le[0] | count_le[1] << 8);
  // Keeps the loop inside the entry table whatever count came back.
  if (count > VQRVFY_LOG_ENTRY_MAX) count = VQRVFY_LOG_ENTRY_MAX;
  for (size_t i = 0; i < count; ++i) {
    const char* e = reinterpret_cast<const char*>(
        tc + VQRVFY_TC_LOG_ENTRIES + i * VQRVFY_LOG_ENTRY_SIZE);
    out.log.push_back({std::string(e, 10), std::string(e + 11, 6)});
  }
  return out;
}

}  // namespace vqrvfy::cli
