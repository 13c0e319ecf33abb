// Sequential record files and the two-character file status.
//
// Every file the module touches (settings, transfer, result, upload, FEIN
// table) goes through RecordFile. Each operation returns its status and also
// copies it into one FileStatus shared by all files, as callers test "the
// status of the last file operation". The layer never shows a message and
// never ends a run.
//
// The statuses and what each means: layout/file_statuses.h.
#ifndef VQRVFY_RECFILE_RECORD_FILE_H_
#define VQRVFY_RECFILE_RECORD_FILE_H_

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout/file_statuses.h"
#include "platform/platform.h"
#include "recfile/replacement.h"

namespace vqrvfy {

class FileStatus {
 public:
  constexpr FileStatus() : code_{'0', '0'} {}
  constexpr FileStatus(char a, char b) : code_{a, b} {}
  static constexpr FileStatus Success() { return {'0', '0'}; }
  static constexpr FileStatus EndOfFile() { return {'1', '0'}; }
  static constexpr FileStatus NotFound() { return {'3', '5'}; }
  static constexpr FileStatus OpenFailed() { return {'9', '2'}; }
  static constexpr FileStatus BadLength() { return {'0', '4'}; }
  static constexpr FileStatus IoError() { return {'3', '0'}; }
  static constexpr FileStatus DeviceFull() { return {'3', '4'}; }
  static constexpr FileStatus AlreadyOpen() { return {'4', '1'}; }
  static constexpr FileStatus NotOpen() { return {'4', '2'}; }
  static constexpr FileStatus ReadAfterEnd() { return {'4', '6'}; }
  static constexpr FileStatus NotOpenInput() { return {'4', '7'}; }
  static constexpr FileStatus NotOpenOutput() { return {'4', '8'}; }

  // The same status, with the OS error that led to it (errno on POSIX, the
  // Win32 error code on Windows).
  constexpr FileStatus WithOsError(int error) const {
    FileStatus s = *this;
    s.os_error_ = error;
    return s;
  }

  bool ok() const { return *this == Success(); }
  bool eof() const { return *this == EndOfFile(); }
  constexpr std::string_view text() const { return {code_, 2}; }
  const char* data() const { return code_; }
  // The OS error behind the status; 0 where the OS reported none (success,
  // the end of the file, a record of the wrong length, a name that does not
  // fit its field, a folder where a file is written).
  int os_error() const { return os_error_; }
  // Statuses compare by their two characters alone.
  bool operator==(const FileStatus& o) const {
    return code_[0] == o.code_[0] && code_[1] == o.code_[1];
  }
  bool operator!=(const FileStatus& o) const { return !(*this == o); }

 private:
  char code_[2];
  int os_error_ = 0;
};

// Every status a record file gives has its meaning in the one table.
static_assert([] {
  for (FileStatus s : {FileStatus::Success(), FileStatus::EndOfFile(), FileStatus::NotFound(),
                       FileStatus::OpenFailed(), FileStatus::BadLength(), FileStatus::IoError(),
                       FileStatus::DeviceFull(), FileStatus::AlreadyOpen(), FileStatus::NotOpen(),
                       FileStatus::ReadAfterEnd(), FileStatus::NotOpenInput(),
                       FileStatus::NotOpenOutput()}) {
    if (FileStatusWords(s.text()).empty()) return false;
  }
  return true;
}());

// Line: each record is one line of text ending in CR LF (LF alone is read
// too). Fixed: records of exactly the record length, nothing between them.
enum class Organisation { kLine, kFixed };

// A trailing "[U]" in a name field marks a file that the module writes; it
// is not part of the name on disk. Names of files only read keep it.
enum class NameMarker { kKept, kStripped };

// A line longer than the record length: refused with "04" unless the rest
// is blank (data files), or cut to the record length (the FEIN table, whose
// lines may carry more than its records).
enum class LongLines { kRefused, kCut };

class RecordFile {
 public:
  // The read and write buffer. Larger ones measured no faster here: the
  // buffer and the page-cache pages copied into and out of it share the
  // core's cache.
  static constexpr size_t kBufferSize = 480 * 1024;

  // name_width: the width of the name field. When name_needs_nul is set, a
  // name that fills the field without a NUL was cut and is never opened.
  RecordFile(Platform* platform, FileStatus* shared_status,
             size_t record_length, Organisation organisation,
             size_t name_width, bool name_needs_nul,
             NameMarker marker = NameMarker::kKept,
             LongLines long_lines = LongLines::kRefused);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // The name field: text up to the first NUL, or the whole field.
  char* name() { return name_.data(); }
  size_t name_width() const { return name_.size(); }
  // The record area: a read fills it, a write takes it whole.
  char* record() { return record_.data(); }
  size_t record_length() const { return record_.size(); }

  // The open flag that Shutdown consults; kept by the callers.
  bool marked_open = false;

  FileStatus OpenInput();
  // Output is written as a replacement of the file (recfile/replacement.h):
  // the real name changes only at Commit().
  FileStatus OpenOutput(const ReplaceOptions& options = {});
  FileStatus Read();
  // Line input: takes the next lines that lie whole in the read buffer,
  // each exactly record_length() characters and CR LF, and hands them over
  // as one block that the caller may change until the next Read or Take.
  // They read as Read() would read them, without passing through the record
  // area. Empty when the next line has another shape or is not read yet:
  // Read() takes it as always.
  std::span<char> TakeWholeLines();
  FileStatus Write();
  // Writes `record` (record_length() characters) as the next record without
  // passing it through the record area.
  FileStatus WriteFrom(const char* record);
  // Line output: writes `size` bytes that are whole records already in the
  // file's shape (each with its CR LF), as one write where they are many.
  FileStatus WriteLines(const char* lines, size_t size);
  // Pushes every written record to the file; the status says whether all
  // writes so far have reached it.
  FileStatus Flush();
  // Puts the written records in place under the real name and closes the
  // file; failed_step() says which step failed.
  FileStatus Commit();
  ReplaceStep failed_step() const;
  // Ends the use of the file. Output that was not committed is discarded:
  // the real name never holds a file that a failed run left unfinished.
  FileStatus Close();

  // The path on disk that the name field denotes ("" when it cannot be
  // opened under it).
  std::string DiskPath() const;

 private:
  enum class State { kClosed, kInput, kInputEnded, kOutput, kCommitted };

  FileStatus Set(FileStatus s) { return *shared_ = s; }
  FileStatus ReadLine();
  FileStatus ReadLastLine();
  FileStatus ReadLongLine();
  FileStatus ReadFixed();
  void AllocateBuffer();
  void ReleaseBuffer();
  bool Refill();  // false at the end of the file or on an error
  FileStatus FlushBuffer();
  FileStatus TakeLine(const char* p, size_t len);

  Platform* platform_;
  FileStatus* shared_;
  Organisation organisation_;
  bool name_needs_nul_;
  NameMarker marker_;
  LongLines long_lines_;
  std::vector<char> name_;
  std::vector<char> record_;
  State state_ = State::kClosed;

  // Input.
  std::unique_ptr<ReadableFile> in_;
  // Only while open: a host's memory between calls holds none of it. Not
  // cleared: only filled bytes are read.
  std::unique_ptr<char[]> buf_;
  size_t buf_size_ = 0;
  size_t pos_ = 0, end_ = 0;
  bool in_eof_ = false;
  FileStatus in_error_;

  // Output.
  std::unique_ptr<Replacement> out_;
  FileStatus out_error_;
};

// Maps a failed write or close to its status, the OS error kept.
FileStatus WriteFailureStatus(const IoResult& r);

}  // namespace vqrvfy

#endif  // VQRVFY_RECFILE_RECORD_FILE_H_
