// `vqrvfy inspect`'s engine: reads a transfer or result file once, without
// settings, server or writing anything, and says what it holds and what a
// verification of it would end in (inspect/analysis.h).
//
//   FdSource source(fd);
//   Analysis a = Inspect(source, FileKind::kTransfer);
//   std::string text = RenderText(a, name);   // inspect/render_text.h
//   Json json = RenderJson(a, name);          // inspect/render_json.h
//
// The file is read in chunks of kChunkSize; memory does not grow with the
// file or its lines.
#ifndef VQRVFY_INSPECT_INSPECT_H_
#define VQRVFY_INSPECT_INSPECT_H_

#include <cstddef>

#include "inspect/analysis.h"
#include "inspect/byte_source.h"

namespace vqrvfy::inspect {

constexpr size_t kChunkSize = size_t(1) << 20;

// The prediction holds in a fixed context: file type '1', a provider listed
// in the FEIN table, settings values without control bytes, a working
// folder short enough for the upload file's path, and no I/O fault.
// When the source fails, Analysis::read_error says why and the prediction
// is void.
Analysis Inspect(ByteSource& source, FileKind kind);

}  // namespace vqrvfy::inspect

#endif  // VQRVFY_INSPECT_INSPECT_H_
