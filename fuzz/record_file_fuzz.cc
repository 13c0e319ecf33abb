// The record-file reader on arbitrary bytes, line and fixed records.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/memory_platform.h"
#include "recfile/record_file.h"

using namespace vqrvfy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const size_t kLengths[] = {1, 8, 21, 248, 300, 2721};
  const size_t length = kLengths[data[0] % 6];
  const Organisation org = data[0] & 0x80 ? Organisation::kFixed : Organisation::kLine;
  MemoryPlatform platform;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  if (!platform.WriteFile("in", bytes).ok()) std::abort();
  // Short reads of varying size exercise the buffer refills.
  platform.read_chunk = data[1] ? data[1] * 37u : 1u << 20;

  FileStatus shared;
  RecordFile f(&platform, &shared, length, org, 8, true);
  std::memcpy(f.name(), "in", 3);
  if (!f.OpenInput().ok()) std::abort();
  size_t records = 0;
  for (;;) {
    FileStatus s = f.Read();
    if (s != shared) std::abort();
    if (!s.ok()) {
      // Reading ends at the end of the file or with a failure status;
      // nothing else is ever reported.
      if (!s.eof() && s != FileStatus::BadLength()) std::abort();
      break;
    }
    // A record never holds more than the input gave.
    if (++records > size) std::abort();
  }
  return 0;
}
