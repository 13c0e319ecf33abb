// The report for scripts: one JSON object, keys in a fixed order. The
// findings are listed in file order, at most kJsonFindings in all;
// "totals" counts every one. Lists of header lines and trailers stop at
// kKeptPerList entries, beside their exact totals. Bytes from the file go
// in through JsonText (common/text/json.h).
#ifndef VQRVFY_INSPECT_RENDER_JSON_H_
#define VQRVFY_INSPECT_RENDER_JSON_H_

#include <cstddef>
#include <string_view>

#include "inspect/analysis.h"
#include "common/text/json.h"

namespace vqrvfy::inspect {

constexpr size_t kJsonFindings = 1000;

Json RenderJson(const Analysis& analysis, std::string_view file_name);

}  // namespace vqrvfy::inspect

#endif  // VQRVFY_INSPECT_RENDER_JSON_H_
