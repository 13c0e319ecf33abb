/*
 * Pulls chunks from a source and pushes them into an Inspector until a read gives 0 bytes, then
 * finishes; a failed read abandons the run.
 */
#include "inspect/inspect.h"

#include <memory>
#include <string>

#include "inspect/inspector.h"

namespace vqrvfy::inspect {

Analysis Inspect(ByteSource& source, FileKind kind) {
  Inspector inspector(kind);
  std::unique_ptr<char[]> chunk(new char[kChunkSize]);
  for (;;) {
    size_t got = 0;
    std::string error;
    if (!source.Read(chunk.get(), kChunkSize, &got, &error)) {
      return inspector.Abandon(error.empty() ? "read failed" : error);
    }
    // Feeding that many would read past the end of the chunk.
    if (got > kChunkSize) return inspector.Abandon("the source returned more than asked");
    if (got == 0) break;
    inspector.Feed(chunk.get(), got);
  }
  return inspector.Finish();
}

}  // namespace vqrvfy::inspect
