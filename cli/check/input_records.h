// The transfer file's records as the module reads them, for the command's
// check of the upload file: read front to back in large pieces, lines
// found with memchr.
#ifndef VQRVFY_CLI_CHECK_INPUT_RECORDS_H_
#define VQRVFY_CLI_CHECK_INPUT_RECORDS_H_

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "layout/data_records.h"
#include "platform/error.h"

namespace vqrvfy::cli {

class InputRecords {
 public:
  // Opens `path` as OpenRegularFile does; a name that cannot be read has no
  // records, and error() says why.
  explicit InputRecords(const std::string& path);
  ~InputRecords();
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
  bool Refill();  // false at the end of the file or when a read fails
  const char* Take(const char* line, size_t length);
  const char* LongLine();
  const char* LastLine();

  std::string path_;
  int fd_ = -1;
  std::unique_ptr<char[]> buf_;  // not cleared: only bytes read are looked at
  size_t pos_ = 0, end_ = 0;
  bool ended_ = false;
  Error error_;
  std::array<char, transfer_record::kLength> padded_;
};

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_CHECK_INPUT_RECORDS_H_
