// The agency's FEIN table, fetched as FEINTBL.FLE: one record a line.
#ifndef VQRVFY_LAYOUT_FEIN_RECORD_H_
#define VQRVFY_LAYOUT_FEIN_RECORD_H_

#include <cstddef>

#include "layout/field.h"

namespace vqrvfy {

// FeinRecord, 21 characters: ProviderFtpId (0,8), unused (8,1),
// ProviderFein (9,9), unused (18,1), FeinSuffix (19,2).
namespace fein_record {
constexpr size_t kLength = 21;
constexpr Field kFtpId{0, 8};
constexpr Field kFein{9, 9};
constexpr Field kSuffix{19, 2};
static_assert(Tiles(kLength, {kFtpId, {8, 1}, kFein, {18, 1}, kSuffix}));
}  // namespace fein_record

}  // namespace vqrvfy

#endif  // VQRVFY_LAYOUT_FEIN_RECORD_H_
