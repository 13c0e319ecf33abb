// One finding in words, the same for the text and the JSON report:
// "what is wrong: expected ..., found ...; what the reader makes of it".
#ifndef VQRVFY_INSPECT_DESCRIBE_H_
#define VQRVFY_INSPECT_DESCRIBE_H_

#include <cstddef>
#include <string>

#include "inspect/analysis.h"

namespace vqrvfy::inspect {

// Bytes from the file come escaped (inspect/escape.h).
std::string Describe(const Finding& finding, size_t record_length);

// What ended the run, in words ("record 3 could not be read (status 04)").
std::string DescribeReason(const Prediction& prediction);

// The error dialog's message as the operator sees it and verify reports
// it: up to the NUL that ends some of them (the prediction keeps the
// field's bytes, NUL included, to compare with the module's).
std::string ShownMessage(const Prediction& prediction);

}  // namespace vqrvfy::inspect

#endif  // VQRVFY_INSPECT_DESCRIBE_H_
