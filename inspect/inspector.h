// Puts an Analysis together from the lines the scanner reports: the shape,
// the findings of each line, the headers and trailers, and the model's
// prediction.
#ifndef VQRVFY_INSPECT_INSPECTOR_H_
#define VQRVFY_INSPECT_INSPECTOR_H_

#include <memory>
#include <string_view>

#include "inspect/analysis.h"
#include "inspect/line_scanner.h"
#include "inspect/model.h"

namespace vqrvfy::inspect {

class Inspector final : private LineSink {
 public:
  explicit Inspector(FileKind kind);
  void Feed(const char* p, size_t n);
  // The end of the file; the Inspector is spent.
  Analysis Finish();
  // A read failed: what was found so far, the prediction void.
  Analysis Abandon(const std::string& error);

 private:
  void Line(const LineFacts& line) override;
  bool Readable(const LineFacts& line) const;
  void Measure(const LineFacts& line, bool readable);
  void DiagnoseLength(const LineFacts& line);
  void DiagnoseBytes(const LineFacts& line);
  void Place(uint64_t line, char type, std::string_view count);
  void PlaceTrailer(uint64_t line, std::string_view count);

  Analysis a_;
  size_t type_at_, count_at_;
  LineScanner scanner_;
  std::unique_ptr<Model> model_;
};

}  // namespace vqrvfy::inspect

#endif  // VQRVFY_INSPECT_INSPECTOR_H_
