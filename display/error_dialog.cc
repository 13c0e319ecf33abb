// The error dialog FTPERROR and the catalogue of messages.
#include <cstring>
#include <string>

#include "display/dialogs.h"
#include "run/module.h"

namespace vqrvfy {
namespace {

constexpr std::string_view kCrLf2 = "\r\n\r\n";
constexpr std::string_view kCannotComplete = "Transfer cannot be completed!";

FieldBuilder Begin(Module& m) {
  std::memset(m.error_message(), ' ', ftperror::kDataSize);
  return FieldBuilder(m.error_message(), ftperror::kDataSize);
}

void WithStatus(Module& m, std::string_view a, std::string_view b,
                FileStatus status) {
  Begin(m).Add(a).Add(b).Add(kCrLf2).Add("Return Code: ").Add(status.text());
}

}  // namespace

void ShowError(Module& m) { ShowPanel(m.services.display, m.error_dialog); }

namespace message {

void TransferOpenFailed(Module& m, FileStatus s) {
  WithStatus(m, "VERIFICATION ERROR: Opening VQR Transfer file!", "", s);
}
void TransferEmpty(Module& m, FileStatus s) {
  WithStatus(m, "VERIFICATION ERROR: EOF upon reading VQR", " Transfer file!", s);
}
void ResultOpenFailed(Module& m, FileStatus s) {
  WithStatus(m, "VERIFICATION ERROR: Opening VQR Result file!", "", s);
}
void ResultEmpty(Module& m, FileStatus s) {
  WithStatus(m, "VERIFICATION ERROR: EOF upon reading VQR Result", " file!", s);
}

void TrailerCountDiffers(Module& m) {
  Begin(m)
      .Add("VQR record count in trailer does not equal")
      .Add("\r\n")
      .Add("the number of records written!")
      .Nul();
}

void FeinTableNotOpened(Module& m) {
  Begin(m)
      .Add("VERIFICATION ERROR: ")
      .Add("Provider FEIN Table could not be")
      .Add(" opened!")
      .Add(kCrLf2)
      .Add(kCannotComplete);
}

void ProviderNotFound(Module& m) {
  Begin(m)
      .Add("VERIFICATION ERROR: Provider FTP ID - \"")
      .Add({m.settings(settings::kProviderFtpId), settings::kProviderFtpId.width})
      .Add("\" was not found in the FEIN table!")
      .Add(kCrLf2)
      .Add(kCannotComplete);
}

void FeinTableNotDownloaded(Module& m, std::string_view client_text) {
  Begin(m)
      .Add("VERIFICATION ERROR: ")
      .Add("Provider FEIN Table could not be downloaded!")
      .Add(kCrLf2)
      .Add(client_text)
      .Add(kCrLf2)
      .Add(kCannotComplete)
      .Nul();
}

void UploadFolderNotCreated(Module& m) {
  Begin(m)
      .Add("Upload Folder could not be created!")
      .Add("\r\n\n")
      .Add("(Possible Network Rights issue...)")
      .Nul();
}

void DirectoryUnreadable(Module& m) {
  Begin(m)
      .Add("VERIFICATION ERROR: Current folder could not be read!")
      .Add(kCrLf2)
      .Add("Verification cannot be completed!")
      .Nul();
}

void DirectoryTooLong(Module& m, size_t limit, size_t length) {
  std::string detail = "At most " + std::to_string(limit) +
                       " characters fit; this one has " +
                       std::to_string(length) + ".";
  Begin(m)
      .Add("VERIFICATION ERROR: Current folder path is too long!")
      .Add(kCrLf2)
      .Add(detail)
      .Add(kCrLf2)
      .Add("Verification cannot be completed!")
      .Nul();
}

void FeinTableNotRead(Module& m) {
  Begin(m)
      .Add("VERIFICATION ERROR: ")
      .Add("Provider FEIN Table could not be")
      .Add(" read!")
      .Add(kCrLf2)
      .Add(kCannotComplete);
}

void UploadOpenFailed(Module& m, FileStatus s) {
  WithStatus(m, "VERIFICATION ERROR: Opening VQR Upload file!", "", s);
}

void UploadWriteFailed(Module& m, FileStatus s) {
  WithStatus(m, "VERIFICATION ERROR: Writing VQR Upload file!", "", s);
}

void UploadCloseFailed(Module& m, FileStatus s) {
  WithStatus(m, "VERIFICATION ERROR: Closing VQR Upload file!", "", s);
}

void UploadRenameFailed(Module& m, FileStatus s) {
  WithStatus(m, "VERIFICATION ERROR: Renaming VQR Upload file into place!", "", s);
}

void FolderInUse(Module& m) {
  Begin(m)
      .Add("VERIFICATION ERROR: Another verification is running in this folder!")
      .Add(kCrLf2)
      .Add("Try again when it has finished.")
      .Nul();
}

void FolderLockFailed(Module& m, std::string_view os_text) {
  Begin(m)
      .Add("VERIFICATION ERROR: Folder lock VQRVFY.LCK could not be opened!")
      .Add(kCrLf2)
      .Add(os_text)
      .Add(kCrLf2)
      .Add(kCannotComplete)
      .Nul();
}

void ControlByteInValue(Module& m, std::string_view what, std::string_view where,
                        size_t at, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string head = "VERIFICATION ERROR: " + std::string(what) + " in " +
                     std::string(where) + " holds a control character!";
  std::string detail = "Character " + std::to_string(at) + " is the byte 0x" +
                       kHex[byte >> 4] + kHex[byte & 15] +
                       ", which would split the upload file's records.";
  Begin(m).Add(head).Add(kCrLf2).Add(detail).Add(kCrLf2).Add(kCannotComplete).Nul();
}

void SettingsTooLong(Module& m, uint64_t size, uint64_t expected) {
  std::string detail = "It holds " + GroupedNumber(size) +
                       " bytes; a settings file is one record of " +
                       GroupedNumber(expected) + " bytes.";
  Begin(m)
      .Add("VERIFICATION ERROR: Settings file FTPQDA.CFG is too long!")
      .Add(kCrLf2)
      .Add(detail)
      .Add(kCrLf2)
      .Add(kCannotComplete)
      .Nul();
}

void ReadFailed(Module& m, std::string_view kind, uint64_t record,
                FileStatus s) {
  std::string head = "VERIFICATION ERROR: Reading record " +
                     GroupedNumber(record) + " of VQR " + std::string(kind) +
                     " file!";
  WithStatus(m, head, "", s);
}

void TooManyRecords(Module& m, std::string_view kind) {
  Begin(m)
      .Add("VERIFICATION ERROR: Too many records in VQR ")
      .Add(kind)
      .Add(" file!")
      .Add(kCrLf2)
      .Add("At most 99,999,999 records can be counted.")
      .Nul();
}

void TrailerCountTooLarge(Module& m, std::string_view kind) {
  Begin(m)
      .Add("VERIFICATION ERROR: Record count in VQR ")
      .Add(kind)
      .Add(" trailer is too large!")
      .Add(kCrLf2)
      .Add("At most 99,999,999 records can be counted.")
      .Nul();
}

}  // namespace message
}  // namespace vqrvfy
