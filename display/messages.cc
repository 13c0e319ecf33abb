// The catalogue of error messages. Each message is written from the first
// character of ErrorMessage, the rest blanks, so no tail of an earlier,
// longer message shows; some end with a NUL, some run into the blanks.
#include "display/messages.h"

#include <string>

#include "common/chars/ascii.h"
#include "layout/digits.h"
#include "layout/panels.h"
#include "layout/settings_record.h"

namespace vqrvfy::message {
namespace {

// Ends the current line and leaves one blank line, so a message reads as separate paragraphs.
constexpr std::string_view kCrLf2 = "\r\n\r\n";
constexpr std::string_view kCannotComplete = "Transfer cannot be completed!";
constexpr std::string_view kCannotVerify = "Verification cannot be completed!";
constexpr std::string_view kAtMost = "At most 99,999,999 records can be counted.";

// Builds one failure: its facts, and its text cut where ErrorMessage ends.
class Text {
 public:
  // The status stays Success for failures where no file operation gave one, and the record stays
  // 0. ReadFailed and Empty are the builders that set a record, and the first record is 1, so 0
  // means that no record is named.
  Text(Problem problem, FailedFile file, FileStatus status = FileStatus::Success())
      : failure_{problem, status, {}, file, 0, {}} {}
  // Appends without looking at the length; the cut to the field waits until Done(). The piece is
  // copied, so the temporary strings the builders pass in need to live only until the end of their
  // statement.
  Text& Add(std::string_view piece) {
    failure_.text.append(piece);
    return *this;
  }
  Text& Record(uint64_t record) {
    failure_.record = record;
    return *this;
  }
  // Kept beside the text, not in it: a builder that wants the reason shown must Add() it as well.
  Text& Reason(std::string_view reason) {
    failure_.reason = reason;
    return *this;
  }
  // `head`, then the status, which ends the message.
  Failure WithStatus(std::string_view head) {
    // The code comes from the status given to the constructor, so a builder ending here must have
    // passed a real one. The message ends "Return Code: " plus that status, with no NUL.
    return Add(head).Add(kCrLf2).Add("Return Code: ").Add(failure_.status.text()).Done();
  }
  // Ends the text with a NUL, where the field has room for one.
  Failure Nul() { return Add(std::string_view("", 1)).Done(); }
  // The cut takes the end of the text first. A text that already fills the field loses the NUL
  // that Nul() added, so a reader has to stop at the field's width as well as at a NUL.
  Failure Done() {
    if (failure_.text.size() > ftperror::kDataSize) {
      failure_.text.resize(ftperror::kDataSize);
    }
    return failure_;
  }

 private:
  Failure failure_;
};

// The data file's name in the messages.
std::string_view KindOf(FailedFile data) {
  // Any value but kResult reads as "Transfer", so callers pass only one of the two data files.
  return data == FailedFile::kResult ? "Result" : "Transfer";
}

// For failures whose text is one line and a status. The status goes into the failure too, so a
// caller can test it without parsing the message.
Failure WithStatus(Problem problem, FailedFile file, std::string_view head, FileStatus s) {
  return Text(problem, file, s).WithStatus(head);
}

// The first record of the data file could not be read.
Failure Empty(FailedFile data, FileStatus s) {
  // The record is set to 1 because the read that failed was the file's first.
  return Text(Problem::kDataFileEmpty, data, s)
      .Record(1)
      .WithStatus("VERIFICATION ERROR: EOF upon reading VQR " + std::string(KindOf(data)) +
                  " file!");
}

// `what` brings its own leading space and closing mark: " opened!" gives "could not be opened!".
// The status is kept in the failure but not written into the text.
Failure FeinTable(Problem problem, std::string_view what, FileStatus s) {
  return Text(problem, FailedFile::kFeinTable, s)
      .Add("VERIFICATION ERROR: Provider FEIN Table could not be")
      .Add(what)
      .Add(kCrLf2)
      .Add(kCannotComplete)
      .Done();
}

// FTPQDA.CFG is not one record: `how` is "long" or "short".
Failure SettingsSize(Problem problem, std::string_view how, uint64_t size,
                     uint64_t expected) {
  // `problem` and `how` have to agree, which the two callers at the end see to. Both sizes are
  // stated so that the user can see how far off the file is.
  return Text(problem, FailedFile::kSettings)
      .Add("VERIFICATION ERROR: Settings file FTPQDA.CFG is too ")
      .Add(how)
      .Add("!")
      .Add(kCrLf2)
      .Add("It holds " + GroupedNumber(size) + " bytes; a settings file is one record of " +
           GroupedNumber(expected) + " bytes.")
      .Add(kCrLf2)
      .Add(kCannotComplete)
      .Nul();
}

}  // namespace

Failure TransferOpenFailed(FileStatus s) {
  return WithStatus(Problem::kDataFileOpenFailed, FailedFile::kTransfer,
                    "VERIFICATION ERROR: Opening VQR Transfer file!", s);
}
Failure TransferEmpty(FileStatus s) { return Empty(FailedFile::kTransfer, s); }
Failure ResultOpenFailed(FileStatus s) {
  return WithStatus(Problem::kDataFileOpenFailed, FailedFile::kResult,
                    "VERIFICATION ERROR: Opening VQR Result file!", s);
}
Failure ResultEmpty(FileStatus s) { return Empty(FailedFile::kResult, s); }

// The single line break only wraps one sentence in two. This shares its problem with
// ResultCountDiffers(); the file, kTransfer or kResult, tells them apart.
Failure TrailerCountDiffers() {
  return Text(Problem::kCountsDiffer, FailedFile::kTransfer)
      .Add("VQR record count in trailer does not equal\r\n")
      .Add("the number of records written!")
      .Nul();
}

// The text stays empty, so the problem and the file carry the whole result.
Failure ResultCountDiffers() {
  return Text(Problem::kCountsDiffer, FailedFile::kResult).Done();
}

Failure FeinTableNotOpened(FileStatus s) {
  return FeinTable(Problem::kFeinTableNotOpened, " opened!", s);
}

Failure FeinTableNotRead(FileStatus s) {
  return FeinTable(Problem::kFeinTableNotRead, " read!", s);
}

// The quotes make blanks at either end of the ID visible in the dialog.
Failure ProviderNotFound(std::string_view ftp_id) {
  return Text(Problem::kProviderNotFound, FailedFile::kFeinTable)
      .Add("VERIFICATION ERROR: Provider FTP ID - \"")
      .Add(ftp_id)
      .Add("\" was not found in the FEIN table!")
      .Add(kCrLf2)
      .Add(kCannotComplete)
      .Done();
}

// The client's text goes in at whatever length it has. If it is long, the cut in Done() takes the
// closing "Transfer cannot be completed!" first and leaves the opening line whole.
Failure FeinTableNotDownloaded(std::string_view client_text) {
  return Text(Problem::kFeinTableNotDownloaded, FailedFile::kFeinTable)
      .Add("VERIFICATION ERROR: Provider FEIN Table could not be downloaded!")
      .Add(kCrLf2)
      .Add(client_text)
      .Add(kCrLf2)
      .Add(kCannotComplete)
      .Nul();
}

Failure UploadFolderNotCreated() {
  return Text(Problem::kUploadFolderNotCreated, FailedFile::kUpload)
      .Add("Upload Folder could not be created!\r\n\n")
      .Add("(Possible Network Rights issue...)")
      .Nul();
}

Failure DirectoryUnreadable() {
  return Text(Problem::kDirectoryUnreadable, FailedFile::kWorkingFolder)
      .Add("VERIFICATION ERROR: Current folder could not be read!")
      .Add(kCrLf2)
      .Add(kCannotVerify)
      .Nul();
}

// Both numbers are only reported here; the caller has made the comparison. A limit of 80 and a
// length of 95 read "At most 80 characters fit; this one has 95."
Failure DirectoryTooLong(size_t limit, size_t length) {
  return Text(Problem::kDirectoryTooLong, FailedFile::kWorkingFolder)
      .Add("VERIFICATION ERROR: Current folder path is too long!")
      .Add(kCrLf2)
      .Add("At most " + std::to_string(limit) + " characters fit; this one has " +
           std::to_string(length) + ".")
      .Add(kCrLf2)
      .Add(kCannotVerify)
      .Nul();
}

// Opening, writing, closing and renaming all name kUpload, so the problem value is what tells a
// caller which step failed.
Failure UploadOpenFailed(FileStatus s) {
  return WithStatus(Problem::kUploadOpenFailed, FailedFile::kUpload,
                    "VERIFICATION ERROR: Opening VQR Upload file!", s);
}
Failure UploadWriteFailed(FileStatus s) {
  return WithStatus(Problem::kUploadWriteFailed, FailedFile::kUpload,
                    "VERIFICATION ERROR: Writing VQR Upload file!", s);
}
Failure UploadCloseFailed(FileStatus s) {
  return WithStatus(Problem::kUploadCloseFailed, FailedFile::kUpload,
                    "VERIFICATION ERROR: Closing VQR Upload file!", s);
}
Failure UploadRenameFailed(FileStatus s) {
  return WithStatus(Problem::kUploadRenameFailed, FailedFile::kUpload,
                    "VERIFICATION ERROR: Renaming VQR Upload file into place!", s);
}

Failure FolderInUse() {
  return Text(Problem::kFolderInUse, FailedFile::kLock)
      .Add("VERIFICATION ERROR: Another verification is running in this folder!")
      .Add(kCrLf2)
      .Add("Try again when it has finished.")
      .Nul();
}

// Names no file, because the conflict lies within the process; FolderInUse() is the case where the
// folder's lock is held.
Failure AnotherCallRunning() {
  return Text(Problem::kAnotherCallRunning, FailedFile::kNone)
      .Add("VERIFICATION ERROR: Another verification is running in this program!")
      .Add(kCrLf2)
      .Add("Try again when it has finished: the module takes one call at a time.")
      .Add(kCrLf2)
      .Add(kCannotVerify)
      .Nul();
}

// The system's text is stored twice: Done() cuts only the message, so the reason keeps the full
// wording even when the dialog cannot show it.
Failure FolderLockFailed(std::string_view os_text) {
  return Text(Problem::kFolderLockFailed, FailedFile::kLock)
      .Reason(os_text)
      .Add("VERIFICATION ERROR: Folder lock VQRVFY.LCK could not be opened!")
      .Add(kCrLf2)
      .Add(os_text)
      .Add(kCrLf2)
      .Add(kCannotComplete)
      .Nul();
}

// Only kSettings selects the settings file's name; every other `where` reads as the FEIN table.
// `at` is printed as given, so the caller must already count from 1: position 5 and byte 31 read
// "Character 5 is the byte 0x1F".
Failure ControlByteInValue(std::string_view what, FailedFile where, size_t at,
                           unsigned char byte) {
  return Text(Problem::kControlByteInValue, where)
      .Add("VERIFICATION ERROR: ").Add(what).Add(" in ")
      .Add(where == FailedFile::kSettings ? settings::kFileName : "the FEIN table")
      .Add(" holds a control character!")
      .Add(kCrLf2)
      .Add("Character " + std::to_string(at) + " is the byte 0x" +
           HexByte(byte, HexCase::kUpper) + ", which would split the upload file's records.")
      .Add(kCrLf2)
      .Add(kCannotComplete)
      .Nul();
}

// The two names are compared as spelled. Equal spellings read "X is a file which a transfer run
// removes or rewrites"; a different spelling of the same file reads "X is the same file as Y,
// which a transfer run removes or rewrites", so the user learns which file is meant. The caller
// has already found that they are one file.
Failure DataFileIsRunFile(std::string_view data, std::string_view own) {
  return Text(Problem::kDataFileIsRunFile, FailedFile::kTransfer)
      .Add("VERIFICATION ERROR: VQR Transfer file is a file this run replaces!")
      .Add(kCrLf2)
      .Add(data)
      .Add(data == own ? std::string(" is a file")
                       : " is the same file as " + std::string(own) + ",")
      .Add(" which a transfer run removes or rewrites. Verify a copy kept in another folder.")
      .Add(kCrLf2)
      .Add(kCannotComplete)
      .Nul();
}

Failure SettingsTooLong(uint64_t size, uint64_t expected) {
  return SettingsSize(Problem::kSettingsTooLong, "long", size, expected);
}

Failure SettingsTooShort(uint64_t size, uint64_t expected) {
  return SettingsSize(Problem::kSettingsTooShort, "short", size, expected);
}

// The record number goes into both the text and the failure. ReadFailed(kResult, 12, s) begins
// "VERIFICATION ERROR: Reading record 12 of VQR Result file!" and ends with the status.
Failure ReadFailed(FailedFile data, uint64_t record, FileStatus s) {
  std::string head = "VERIFICATION ERROR: Reading record " + GroupedNumber(record) +
                     " of VQR " + std::string(KindOf(data)) + " file!";
  return Text(Problem::kDataFileReadFailed, data, s).Record(record).WithStatus(head);
}

// Concerns the records themselves, while TrailerCountTooLarge() concerns the number a trailer
// states. Both quote the same limit, the largest number of eight digits.
Failure TooManyRecords(FailedFile data) {
  return Text(Problem::kTooManyRecords, data)
      .Add("VERIFICATION ERROR: Too many records in VQR ").Add(KindOf(data)).Add(" file!")
      .Add(kCrLf2)
      .Add(kAtMost)
      .Nul();
}

Failure TrailerCountTooLarge(FailedFile data) {
  return Text(Problem::kTrailerCountTooLarge, data)
      .Add("VERIFICATION ERROR: Record count in VQR ").Add(KindOf(data))
      .Add(" trailer is too large!")
      .Add(kCrLf2)
      .Add(kAtMost)
      .Nul();
}

}  // namespace vqrvfy::message
