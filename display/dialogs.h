// What the operator sees and the host reads back: the error dialog and its
// messages, the progress dialog, and the summary text and submission log.
#ifndef VQRVFY_DISPLAY_DIALOGS_H_
#define VQRVFY_DISPLAY_DIALOGS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "layout/digits.h"
#include "recfile/record_file.h"

namespace vqrvfy {

class Module;

// Shows FTPERROR with the message at the start of ErrorMessage; returns when
// the operator has closed it.
void ShowError(Module& m);

// Messages. Each clears ErrorMessage to spaces and writes its pieces from
// the first character, so no tail of an earlier, longer message shows.
namespace message {
// The data files' open and first read; the status ends the message.
void TransferOpenFailed(Module& m, FileStatus status);
void TransferEmpty(Module& m, FileStatus status);
void ResultOpenFailed(Module& m, FileStatus status);
void ResultEmpty(Module& m, FileStatus status);
// The trailer's count differs from the records written.
void TrailerCountDiffers(Module& m);
// The provider FEIN check.
void FeinTableNotOpened(Module& m);
void ProviderNotFound(Module& m);
void FeinTableNotDownloaded(Module& m, std::string_view client_text);
// The upload folder is missing after the attempt to create it.
void UploadFolderNotCreated(Module& m);

// The module's own refusals, in the same style.
void DirectoryUnreadable(Module& m);
void DirectoryTooLong(Module& m, size_t limit, size_t length);
void FeinTableNotRead(Module& m);
void UploadOpenFailed(Module& m, FileStatus status);
void UploadWriteFailed(Module& m, FileStatus status);
void UploadCloseFailed(Module& m, FileStatus status);
void UploadRenameFailed(Module& m, FileStatus status);
// A second transfer run in a folder, and a lock file that cannot be opened.
void FolderInUse(Module& m);
void FolderLockFailed(Module& m, std::string_view os_text);
// A settings file longer than its one record would be cut by the rewrite.
void SettingsTooLong(Module& m, uint64_t size, uint64_t expected);
// A value to be stamped into the upload file holds a control byte: `what`
// names the field, `where` its file, `at` its position (from 1).
void ControlByteInValue(Module& m, std::string_view what, std::string_view where,
                        size_t at, unsigned char byte);
// kind is "Transfer" or "Result"; record is the number of the record in the
// file that could not be read.
void ReadFailed(Module& m, std::string_view kind, uint64_t record,
                FileStatus status);
void TooManyRecords(Module& m, std::string_view kind);
void TrailerCountTooLarge(Module& m, std::string_view kind);
}  // namespace message

// Redraws TRANSDLG from RecordCount and ExpectedRecordCount.
void RefreshProgress(Module& m);

// Edits 8 digits into 10 characters "d1d2,d3d4d5,d6d7d8" with leading zeros
// (and the commas after them) shown as blanks.
void EditCount(const char* digits8, char* out10);


// The three digits of PercentDone for a refresh.
void PercentDone(uint64_t record_count, uint64_t expected, char* out3);

// Appends the 60-character summary line to ReportText (cut when the buffer
// is nearly full) and one LogEntry (at most 50), then zeroes
// DataRecordCount.
void AppendSummary(Module& m);

}  // namespace vqrvfy

#endif  // VQRVFY_DISPLAY_DIALOGS_H_
