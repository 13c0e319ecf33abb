// What went wrong, as a value. A step that cannot go on returns a Failure;
// the run sequence alone shows it, shuts down and sets ResultCode 'E'.
#ifndef VQRVFY_FAILURE_FAILURE_H_
#define VQRVFY_FAILURE_FAILURE_H_

#include <optional>
#include <string>

#include "recfile/record_file.h"

namespace vqrvfy {

// Every way a run can fail, one name each.
enum class Problem {
  kFolderInUse,             // another transfer run holds the folder
  kFolderLockFailed,        // VQRVFY.LCK cannot be opened
  kDirectoryUnreadable,
  kDirectoryTooLong,        // a path would be cut by its field
  kUploadFolderNotCreated,
  kDataFileOpenFailed,      // the transfer or result file
  kDataFileEmpty,
  kDataFileReadFailed,      // a record that cannot be read whole
  kTooManyRecords,          // past eight digits
  kTrailerCountTooLarge,
  kUploadOpenFailed,
  kUploadWriteFailed,
  kUploadCloseFailed,
  kUploadRenameFailed,
  kSettingsTooLong,
  kControlByteInValue,      // a value to be stamped would split records
  kFeinTableNotDownloaded,
  kFeinTableNotOpened,
  kFeinTableNotRead,
  kProviderNotFound,
  kCountsDiffer,            // the trailers' count against the records
  kSettingsTooShort,        // FTPQDA.CFG holds less than its one record
  kDataFileIsRunFile,       // the data file is one the run removes or replaces
  kAnotherCallRunning,      // a call made while another call of the process runs
};

struct Failure {
  Problem problem;
  // The status the failed file operation left ("00" where none did).
  FileStatus status;
  // What the error dialog shows, from ErrorMessage's first character: the
  // rest of the field is blanks. A trailing NUL is part of the text where
  // the message ends with one. Empty: the run fails without a dialog.
  std::string text;
};

// What a step returns: nothing when the run goes on.
using Outcome = std::optional<Failure>;

}  // namespace vqrvfy

#endif  // VQRVFY_FAILURE_FAILURE_H_
