// The messages of the error dialog, each as the Failure it reports: the
// problem, the file it concerns and the facts the message states.
#ifndef VQRVFY_DISPLAY_MESSAGES_H_
#define VQRVFY_DISPLAY_MESSAGES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "failure/failure.h"

namespace vqrvfy::message {

// The data files' open and first read; the status ends the message.
Failure TransferOpenFailed(FileStatus status);
Failure TransferEmpty(FileStatus status);
Failure ResultOpenFailed(FileStatus status);
Failure ResultEmpty(FileStatus status);
// The trailer's count differs from the records written.
Failure TrailerCountDiffers();
// A result file's trailers sum to another count: no dialog.
Failure ResultCountDiffers();
// The provider FEIN check; `status` is the table's open or read.
Failure FeinTableNotOpened(FileStatus status);
Failure ProviderNotFound(std::string_view ftp_id);
Failure FeinTableNotDownloaded(std::string_view client_text);
// The upload folder is missing after the attempt to create it.
Failure UploadFolderNotCreated();

// The module's own refusals, in the same style.
Failure DirectoryUnreadable();
Failure DirectoryTooLong(size_t limit, size_t length);
Failure FeinTableNotRead(FileStatus status);
Failure UploadOpenFailed(FileStatus status);
Failure UploadWriteFailed(FileStatus status);
Failure UploadCloseFailed(FileStatus status);
Failure UploadRenameFailed(FileStatus status);
// A second transfer run in a folder, and a lock file that cannot be opened
// (`os_text`: what the system said, the failure's reason too).
Failure FolderInUse();
Failure FolderLockFailed(std::string_view os_text);
// A call made while another call of the same process is running.
Failure AnotherCallRunning();
// A settings file longer than its one record would be cut by the rewrite.
Failure SettingsTooLong(uint64_t size, uint64_t expected);
// A settings file shorter than its one record holds no provider to stamp.
Failure SettingsTooShort(uint64_t size, uint64_t expected);
// The data file (`data`) is the file `own` that the run removes or
// replaces.
Failure DataFileIsRunFile(std::string_view data, std::string_view own);
// A value to be stamped into the upload file holds a control byte: `what`
// names the field, `where` its file (FTPQDA.CFG or the FEIN table), `at` its
// position (from 1).
Failure ControlByteInValue(std::string_view what, FailedFile where, size_t at,
                           unsigned char byte);
// `data` is the data file, FailedFile::kTransfer or kResult; record is the
// number of the record in the file that could not be read.
Failure ReadFailed(FailedFile data, uint64_t record, FileStatus status);
Failure TooManyRecords(FailedFile data);
Failure TrailerCountTooLarge(FailedFile data);

}  // namespace vqrvfy::message

#endif  // VQRVFY_DISPLAY_MESSAGES_H_
