// What went wrong, as a value. A step that cannot go on returns a Failure;
// the run sequence alone shows it, shuts down and sets ResultCode 'E', and
// the C entry keeps it for VqrvfyLastFailure (run/last_failure.h).
//
// A failure is facts first: which problem, which file, the file status with
// the OS error behind it, the record, the system's reason. The dialog's text
// is made from them (display/messages.h); nothing reads them back out of it.
#ifndef VQRVFY_FAILURE_FAILURE_H_
#define VQRVFY_FAILURE_FAILURE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "recfile/record_file.h"
#include "vqrvfy.h"

namespace vqrvfy {

// Every way a run can fail, one name each. The values are the public
// numbers of include/vqrvfy.h, which never change.
enum class Problem : int32_t {
  kFolderInUse = VQRVFY_FAILURE_FOLDER_IN_USE,  // another transfer run holds the folder
  kFolderLockFailed = VQRVFY_FAILURE_FOLDER_LOCK_FAILED,  // VQRVFY.LCK cannot be opened
  kDirectoryUnreadable = VQRVFY_FAILURE_DIRECTORY_UNREADABLE,
  kDirectoryTooLong = VQRVFY_FAILURE_DIRECTORY_TOO_LONG,  // a path would be cut by its field
  kUploadFolderNotCreated = VQRVFY_FAILURE_UPLOAD_FOLDER_NOT_CREATED,
  kDataFileOpenFailed = VQRVFY_FAILURE_DATA_FILE_OPEN_FAILED,  // the transfer or result file
  kDataFileEmpty = VQRVFY_FAILURE_DATA_FILE_EMPTY,
  kDataFileReadFailed = VQRVFY_FAILURE_DATA_FILE_READ_FAILED,  // a record not read whole
  kTooManyRecords = VQRVFY_FAILURE_TOO_MANY_RECORDS,           // past eight digits
  kTrailerCountTooLarge = VQRVFY_FAILURE_TRAILER_COUNT_TOO_LARGE,
  kUploadOpenFailed = VQRVFY_FAILURE_UPLOAD_OPEN_FAILED,
  kUploadWriteFailed = VQRVFY_FAILURE_UPLOAD_WRITE_FAILED,
  kUploadCloseFailed = VQRVFY_FAILURE_UPLOAD_CLOSE_FAILED,
  kUploadRenameFailed = VQRVFY_FAILURE_UPLOAD_RENAME_FAILED,
  kSettingsTooLong = VQRVFY_FAILURE_SETTINGS_TOO_LONG,
  // A value to be stamped would split records.
  kControlByteInValue = VQRVFY_FAILURE_CONTROL_BYTE_IN_VALUE,
  kFeinTableNotDownloaded = VQRVFY_FAILURE_FEIN_TABLE_NOT_DOWNLOADED,
  kFeinTableNotOpened = VQRVFY_FAILURE_FEIN_TABLE_NOT_OPENED,
  kFeinTableNotRead = VQRVFY_FAILURE_FEIN_TABLE_NOT_READ,
  kProviderNotFound = VQRVFY_FAILURE_PROVIDER_NOT_FOUND,
  kCountsDiffer = VQRVFY_FAILURE_COUNTS_DIFFER,  // the trailers' count against the records
  // FTPQDA.CFG holds less than its one record.
  kSettingsTooShort = VQRVFY_FAILURE_SETTINGS_TOO_SHORT,
  // The data file is one the run removes or replaces.
  kDataFileIsRunFile = VQRVFY_FAILURE_DATA_FILE_IS_RUN_FILE,
  // A call made while another call of the process runs.
  kAnotherCallRunning = VQRVFY_FAILURE_ANOTHER_CALL_RUNNING,
  // The call ran out of memory and could not finish; it has no message.
  kOutOfMemory = VQRVFY_FAILURE_OUT_OF_MEMORY,
};

// The file or folder a failure concerns; the values are the public numbers.
enum class FailedFile : int32_t {
  kNone = VQRVFY_FILE_NONE,
  kTransfer = VQRVFY_FILE_TRANSFER,  // the data file of a transfer run
  kResult = VQRVFY_FILE_RESULT,      // the data file of a result run
  kUpload = VQRVFY_FILE_UPLOAD,      // UPLOAD/ZELKIFTP.TRN, or the folder UPLOAD
  kSettings = VQRVFY_FILE_SETTINGS,  // FTPQDA.CFG
  kFeinTable = VQRVFY_FILE_FEIN_TABLE,  // FEINTBL.FLE
  kLock = VQRVFY_FILE_LOCK,          // VQRVFY.LCK
  kWorkingFolder = VQRVFY_FILE_WORKING_FOLDER,
};

struct Failure {
  Problem problem;
  // The status the failed file operation left ("00" where none did), with
  // the OS error behind it (status.os_error()).
  FileStatus status;
  // What the error dialog shows, from ErrorMessage's first character: the
  // rest of the field is blanks. A trailing NUL is part of the text where
  // the message ends with one. Empty: the run fails without a dialog.
  std::string text;
  FailedFile file = FailedFile::kNone;
  // The number of the record that could not be read (from 1, as the file
  // holds it); 0 where no read failed.
  uint64_t record = 0;
  // What the system said: the OS's words for the error that failed the
  // operation; "" where there was none. The run fills it from
  // status.os_error() where a step left it empty.
  std::string reason;
};

// What a step returns: nothing when the run goes on.
using Outcome = std::optional<Failure>;

}  // namespace vqrvfy

#endif  // VQRVFY_FAILURE_FAILURE_H_
