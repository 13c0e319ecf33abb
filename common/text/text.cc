/*
 * Makes outside text showable by handing it to Escaped with kOutsideSpelling.
 */
#include "common/text/text.h"

#include "common/chars/spellings.h"

namespace vqrvfy {

std::string Visible(std::string_view s) { return Escaped(s, kOutsideSpelling); }

}  // namespace vqrvfy
