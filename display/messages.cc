// The catalogue of error messages. Each message is written from the first
// character of ErrorMessage, the rest blanks, so no tail of an earlier,
// longer message shows; some end with a NUL, some run into the blanks.
#include "display/messages.h"

#include <string>

#include "common/chars/ascii.h"
#include "layout/digits.h"
#include "layout/panels.h"

namespace vqrvfy::message {
namespace {

constexpr std::string_view kCrLf2 = "\r\n\r\n";
constexpr std::string_view kCannotComplete = "Transfer cannot be completed!";
constexpr std::string_view kCannotVerify = "Verification cannot be completed!";
constexpr std::string_view kAtMost = "At most 99,999,999 records can be counted.";

// Builds the text of one failure, cut where ErrorMessage ends.
class Text {
 public:
  Text(Problem problem, FileStatus status = FileStatus::Success())
      : failure_{problem, status, {}} {}
  Text& Add(std::string_view piece) {
    failure_.text.append(piece);
    return *this;
  }
  // Ends the text with a NUL, where the field has room for one.
  Failure Nul() { return Add(std::string_view("", 1)).Done(); }
  Failure Done() {
    if (failure_.text.size() > ftperror::kDataSize) {
      failure_.text.resize(ftperror::kDataSize);
    }
    return failure_;
  }

 private:
  Failure failure_;
};

Failure WithStatus(Problem problem, std::string_view head, FileStatus s) {
  return Text(problem, s).Add(head).Add(kCrLf2).Add("Return Code: ").Add(s.text()).Done();
}

Failure FeinTable(Problem problem, std::string_view what) {
  return Text(problem)
      .Add("VERIFICATION ERROR: Provider FEIN Table could not be")
      .Add(what)
      .Add(kCrLf2)
      .Add(kCannotComplete)
      .Done();
}

// FTPQDA.CFG is not one record: `how` is "long" or "short".
Failure SettingsSize(Problem problem, std::string_view how, uint64_t size,
                     uint64_t expected) {
  return Text(problem)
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
  return WithStatus(Problem::kDataFileOpenFailed,
                    "VERIFICATION ERROR: Opening VQR Transfer file!", s);
}
Failure TransferEmpty(FileStatus s) {
  return WithStatus(Problem::kDataFileEmpty,
                    "VERIFICATION ERROR: EOF upon reading VQR Transfer file!", s);
}
Failure ResultOpenFailed(FileStatus s) {
  return WithStatus(Problem::kDataFileOpenFailed,
                    "VERIFICATION ERROR: Opening VQR Result file!", s);
}
Failure ResultEmpty(FileStatus s) {
  return WithStatus(Problem::kDataFileEmpty,
                    "VERIFICATION ERROR: EOF upon reading VQR Result file!", s);
}

Failure TrailerCountDiffers() {
  return Text(Problem::kCountsDiffer)
      .Add("VQR record count in trailer does not equal\r\n")
      .Add("the number of records written!")
      .Nul();
}

Failure ResultCountDiffers() { return Text(Problem::kCountsDiffer).Done(); }

Failure FeinTableNotOpened() {
  return FeinTable(Problem::kFeinTableNotOpened, " opened!");
}

Failure FeinTableNotRead() {
  return FeinTable(Problem::kFeinTableNotRead, " read!");
}

Failure ProviderNotFound(std::string_view ftp_id) {
  return Text(Problem::kProviderNotFound)
      .Add("VERIFICATION ERROR: Provider FTP ID - \"")
      .Add(ftp_id)
      .Add("\" was not found in the FEIN table!")
      .Add(kCrLf2)
      .Add(kCannotComplete)
      .Done();
}

Failure FeinTableNotDownloaded(std::string_view client_text) {
  return Text(Problem::kFeinTableNotDownloaded)
      .Add("VERIFICATION ERROR: Provider FEIN Table could not be downloaded!")
      .Add(kCrLf2)
      .Add(client_text)
      .Add(kCrLf2)
      .Add(kCannotComplete)
      .Nul();
}

Failure UploadFolderNotCreated() {
  return Text(Problem::kUploadFolderNotCreated)
      .Add("Upload Folder could not be created!\r\n\n")
      .Add("(Possible Network Rights issue...)")
      .Nul();
}

Failure DirectoryUnreadable() {
  return Text(Problem::kDirectoryUnreadable)
      .Add("VERIFICATION ERROR: Current folder could not be read!")
      .Add(kCrLf2)
      .Add(kCannotVerify)
      .Nul();
}

Failure DirectoryTooLong(size_t limit, size_t length) {
  return Text(Problem::kDirectoryTooLong)
      .Add("VERIFICATION ERROR: Current folder path is too long!")
      .Add(kCrLf2)
      .Add("At most " + std::to_string(limit) + " characters fit; this one has " +
           std::to_string(length) + ".")
      .Add(kCrLf2)
      .Add(kCannotVerify)
      .Nul();
}

Failure UploadOpenFailed(FileStatus s) {
  return WithStatus(Problem::kUploadOpenFailed,
                    "VERIFICATION ERROR: Opening VQR Upload file!", s);
}
Failure UploadWriteFailed(FileStatus s) {
  return WithStatus(Problem::kUploadWriteFailed,
                    "VERIFICATION ERROR: Writing VQR Upload file!", s);
}
Failure UploadCloseFailed(FileStatus s) {
  return WithStatus(Problem::kUploadCloseFailed,
                    "VERIFICATION ERROR: Closing VQR Upload file!", s);
}
Failure UploadRenameFailed(FileStatus s) {
  return WithStatus(Problem::kUploadRenameFailed,
                    "VERIFICATION ERROR: Renaming VQR Upload file into place!", s);
}

Failure FolderInUse() {
  return Text(Problem::kFolderInUse)
      .Add("VERIFICATION ERROR: Another verification is running in this folder!")
      .Add(kCrLf2)
      .Add("Try again when it has finished.")
      .Nul();
}

Failure AnotherCallRunning() {
  return Text(Problem::kAnotherCallRunning)
      .Add("VERIFICATION ERROR: Another verification is running in this program!")
      .Add(kCrLf2)
      .Add("Try again when it has finished: the module takes one call at a time.")
      .Add(kCrLf2)
      .Add(kCannotVerify)
      .Nul();
}

Failure FolderLockFailed(std::string_view os_text) {
  return Text(Problem::kFolderLockFailed)
      .Add("VERIFICATION ERROR: Folder lock VQRVFY.LCK could not be opened!")
      .Add(kCrLf2)
      .Add(os_text)
      .Add(kCrLf2)
      .Add(kCannotComplete)
      .Nul();
}

Failure ControlByteInValue(std::string_view what, std::string_view where,
                           size_t at, unsigned char byte) {
  return Text(Problem::kControlByteInValue)
      .Add("VERIFICATION ERROR: ").Add(what).Add(" in ").Add(where)
      .Add(" holds a control character!")
      .Add(kCrLf2)
      .Add("Character " + std::to_string(at) + " is the byte 0x" +
           HexByte(byte, HexCase::kUpper) + ", which would split the upload file's records.")
      .Add(kCrLf2)
      .Add(kCannotComplete)
      .Nul();
}

Failure DataFileIsRunFile(std::string_view data, std::string_view own) {
  return Text(Problem::kDataFileIsRunFile)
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

Failure ReadFailed(std::string_view kind, uint64_t record, FileStatus s) {
  std::string head = "VERIFICATION ERROR: Reading record " + GroupedNumber(record) +
                     " of VQR " + std::string(kind) + " file!";
  return WithStatus(Problem::kDataFileReadFailed, head, s);
}

Failure TooManyRecords(std::string_view kind) {
  return Text(Problem::kTooManyRecords)
      .Add("VERIFICATION ERROR: Too many records in VQR ").Add(kind).Add(" file!")
      .Add(kCrLf2)
      .Add(kAtMost)
      .Nul();
}

Failure TrailerCountTooLarge(std::string_view kind) {
  return Text(Problem::kTrailerCountTooLarge)
      .Add("VERIFICATION ERROR: Record count in VQR ").Add(kind)
      .Add(" trailer is too large!")
      .Add(kCrLf2)
      .Add(kAtMost)
      .Nul();
}

}  // namespace vqrvfy::message
