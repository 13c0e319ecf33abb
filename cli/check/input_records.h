// The transfer file's records as the module reads them, for the command's
// check of the upload file: read front to back in large pieces, its lines
// split by inspect's LineScanner, the one reading of the reader's line
// rules on the command's side.
#ifndef VQRVFY_CLI_CHECK_INPUT_RECORDS_H_
#define VQRVFY_CLI_CHECK_INPUT_RECORDS_H_

#include <cstddef>
#include <memory>
#include <string>

#include "inspect/line_scanner.h"
#include "layout/data_records.h"
#include "platform/error.h"

namespace vqrvfy::cli {

class InputRecords final : private inspect::LineSink {
 public:
  // Opens `path` as OpenRegularFile does; a name that cannot be read has no
  // records, and error() says why.
  explicit InputRecords(const std::string& path);
  ~InputRecords() override;
  InputRecords(const InputRecords&) = delete;
  InputRecords& operator=(const InputRecords&) = delete;

  // The next record, transfer_record::kLength characters, valid until the
  // next call; nullptr after the last one or when a read fails. Lines end
  // in LF or CR LF; shorter lines are filled with blanks, characters past
  // the record's length are dropped, and a 0x1A as the file's very last
  // byte is the old end-of-file mark.
  const char* Next();

  // Why the file could not be read to its end, if it could not.
  const Error& error() const { return error_; }

 private:
  void Line(const inspect::LineFacts& line) override;
  bool Refill();  // false at the end of the file or when a read fails

  std::string path_;
  int fd_ = -1;
  std::unique_ptr<char[]> buf_;  // not cleared: only bytes read are looked at
  size_t pos_ = 0, end_ = 0;
  bool ended_ = false;
  Error error_;
  inspect::LineScanner scanner_;
  const char* record_ = nullptr;  // the line the scanner gave last
};

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_CHECK_INPUT_RECORDS_H_
