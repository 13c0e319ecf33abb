/*
 * Checks the numbers and words that go into the transfer and error dialogs. Counts and percentages
 * are compared as fixed-width digits, then a whole progress panel as the JSON line a recording
 * display keeps. For errors, a message function builds a Failure, WriteErrorMessage copies its
 * text into the dialog's data area, and the tests read that area back. A second table checks the
 * facts a Failure carries beside its text. The last tests use long client text, up to the point
 * where it no longer fits.
 */
#include "display/dialogs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "display/messages.h"
#include "tests/test_support.h"

namespace vqrvfy {
namespace {


// Eight digits become ten characters: leading zeros turn into blanks and commas mark the
// thousands. The last digit stays even when it is zero, so 00000000 gives nine blanks and a 0.
TEST(EditCount, KnownAnswers) {
  const std::pair<const char*, const char*> cases[] = {
      {"00000000", "         0"}, {"00000007", "         7"},
      {"00000010", "        10"}, {"00001234", "     1,234"},
      {"00100000", "   100,000"}, {"01000000", " 1,000,000"},
      {"12345678", "12,345,678"}, {"00000999", "       999"},
      {"10000000", "10,000,000"},
  };
  for (const auto& [digits, want] : cases) {
    // Exactly ten characters with no room for a NUL, so the comparison below has to pass the
    // length.
    char out[10];
    EditCount(digits, out);
    EXPECT_EQ(std::string(out, 10), want) << digits;
  }
}

// Halves round up: 1 of 8 is 12.5 percent and gives 013. More records than expected is allowed, so
// 50 of 49 gives 102. Only the last three digits are kept, so 1234 of 100, which is 1,234 percent,
// gives 234.
TEST(PercentDone, KnownAnswers) {
  struct Case {
    uint64_t records, expected;
    const char* percent;
  };
  // The largest case works out at 9,999,999,900 percent, which does not fit in 32 bits; its last
  // three digits are the expected 900.
  const Case cases[] = {
      {10, 40, "025"}, {1, 8, "013"},    {2, 3, "067"},   {50, 49, "102"},
      {1234, 100, "234"}, {0, 10, "000"}, {10, 10, "100"},
      {5, 0, "000"},  // nothing expected: an empty bar, never a failure
      {99999999, 1, "900"},  // never wraps inside the arithmetic
  };
  for (const Case& c : cases) {
    char out[3];
    PercentDone(c.records, c.expected, out);
    EXPECT_EQ(std::string(out, 3), c.percent) << c.records << "/" << c.expected;
  }
}

TEST(ShowProgress, FillsTheThreeFieldsAndShowsThePanel) {
  test::RecordingDisplay display;
  Panel dialog = MakeTransferDialog();
  // The description is passed with its trailing blanks, and the panel keeps them: the expected
  // line has those blanks and one more before "file.". The record count 10 appears in the
  // ten-character form that EditCount gives.
  ShowProgress(&display, dialog, "TRANSFER FILE                 ", 10, 40);
  // The member is a reference, so the line added by the second ShowProgress is also visible
  // through it.
  struct {
    std::vector<std::string>& lines;
  } t{display.lines};
  // An assertion that stops the test, because the next check indexes the first line.
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_EQ(t.lines[0],
            "{\"panel\":\"TRANSDLG\",\"mode\":1,\"title\":\"Transfer Status"
            "\\u00A0\\u00A0\\u00A0\\u00A0\\u00A0\",\"percent\":\"025\","
            "\"progress\":\"Verifying record count and structure of TRANSFER "
            "FILE                  file.\",\"status\":\"Verifying: Processing "
            "record -         10\"}");
  // An empty description leaves two blanks between "of" and "file.".
  ShowProgress(&display, dialog, "", 10, 40);
  EXPECT_NE(t.lines[1].find("structure of  file."), std::string::npos);
}

TEST(Messages, ExactTextsAndLengths) {
  Panel dialog = MakeErrorDialog();
  // Reads the message back from the dialog's data area at each call, so the result follows the
  // latest WriteErrorMessage. The captured dialog must outlive the lambda.
  auto text = [&] {
    return std::string(TrimRight(TextOf(dialog.data_chars(), 2000)));
  };
  // The two characters of a status are what the message prints after "Return Code: ", so {'3',
  // '5'} reads 35.
  const FileStatus s35{'3', '5'}, s10{'1', '0'};
  struct Case {
    Failure failure;
    std::string text;
  };
  const std::vector<Case> cases = {
      {message::TransferOpenFailed(s35),
       "VERIFICATION ERROR: Opening VQR Transfer file!\r\n\r\nReturn Code: 35"},
      {message::TransferEmpty(s10),
       "VERIFICATION ERROR: EOF upon reading VQR Transfer file!\r\n\r\nReturn Code: 10"},
      {message::ResultOpenFailed(s35),
       "VERIFICATION ERROR: Opening VQR Result file!\r\n\r\nReturn Code: 35"},
      {message::ResultEmpty(s10),
       "VERIFICATION ERROR: EOF upon reading VQR Result file!\r\n\r\nReturn Code: 10"},
      {message::TrailerCountDiffers(),
       "VQR record count in trailer does not equal\r\nthe number of records written!"},
      {message::FeinTableNotOpened(s35),
       "VERIFICATION ERROR: Provider FEIN Table could not be opened!\r\n\r\n"
       "Transfer cannot be completed!"},
      {message::ProviderNotFound("abc     "),
       "VERIFICATION ERROR: Provider FTP ID - \"abc     \" was not found in the "
       "FEIN table!\r\n\r\nTransfer cannot be completed!"},
      {message::FeinTableNotDownloaded(""),
       "VERIFICATION ERROR: Provider FEIN Table could not be downloaded!"
       "\r\n\r\n\r\n\r\nTransfer cannot be completed!"},
      {message::UploadFolderNotCreated(),
       "Upload Folder could not be created!\r\n\n(Possible Network Rights issue...)"},
  };
  // Expected lengths in the order of the cases, without the closing NUL. The first is 46
  // characters of heading, two line ends of two characters each and 15 characters of return code:
  // 65. A case added above needs its length here at the same position.
  const size_t lengths[] = {65, 74, 63, 72, 74, 93, 114, 101, 72};
  // Longest first, so a shorter message would show a leftover tail.
  WriteErrorMessage(dialog, message::ProviderNotFound("abc     "));
  for (size_t i = 0; i < cases.size(); ++i) {
    // The same dialog is used for every case on purpose: each message has to replace the one
    // before it completely.
    WriteErrorMessage(dialog, cases[i].failure);
    EXPECT_EQ(text(), cases[i].text) << i + 1;
    // This measures the expected text, not the dialog, and so catches a slip in the table itself,
    // such as a lost blank or line end.
    EXPECT_EQ(cases[i].text.size(), lengths[i]) << i + 1;
  }
}

// Each message carries its facts, which hosts and the command read instead
// of its words: which problem, which file, the status with its OS error,
// the record, the system's reason.
TEST(Messages, EachCarriesItsFacts) {
  // The OS error travels with the status. Giving some statuses one lets the loop below notice a
  // message function that drops it.
  const FileStatus s92 = FileStatus::OpenFailed().WithOsError(EACCES);
  const FileStatus s04 = FileStatus::BadLength(), s10 = FileStatus::EndOfFile();
  const FileStatus s34 = FileStatus::DeviceFull().WithOsError(ENOSPC);
  const FileStatus s00 = FileStatus::Success();
  struct Case {
    Failure failure;
    Problem problem;
    FailedFile file;
    FileStatus status;
    uint64_t record;
    std::string reason;
  };
  using P = Problem;
  using F = FailedFile;
  // The record is 1 for an empty file, the number passed in for a failed read, and 0 in the other
  // rows. Only FolderLockFailed fills the reason; the client's text "refused" goes into the words
  // alone. Where two rows share a problem, such as kCountsDiffer, the file tells them apart.
  const Case cases[] = {
      {message::TransferOpenFailed(s92), P::kDataFileOpenFailed, F::kTransfer, s92, 0, ""},
      {message::ResultOpenFailed(s92), P::kDataFileOpenFailed, F::kResult, s92, 0, ""},
      {message::TransferEmpty(s10), P::kDataFileEmpty, F::kTransfer, s10, 1, ""},
      {message::ResultEmpty(s04), P::kDataFileEmpty, F::kResult, s04, 1, ""},
      {message::ReadFailed(F::kTransfer, 1234567, s04), P::kDataFileReadFailed, F::kTransfer,
       s04, 1234567, ""},
      {message::ReadFailed(F::kResult, 3, s04), P::kDataFileReadFailed, F::kResult, s04, 3, ""},
      {message::TooManyRecords(F::kResult), P::kTooManyRecords, F::kResult, s00, 0, ""},
      {message::TrailerCountTooLarge(F::kTransfer), P::kTrailerCountTooLarge, F::kTransfer,
       s00, 0, ""},
      {message::TrailerCountDiffers(), P::kCountsDiffer, F::kTransfer, s00, 0, ""},
      {message::ResultCountDiffers(), P::kCountsDiffer, F::kResult, s00, 0, ""},
      {message::UploadOpenFailed(s92), P::kUploadOpenFailed, F::kUpload, s92, 0, ""},
      {message::UploadWriteFailed(s34), P::kUploadWriteFailed, F::kUpload, s34, 0, ""},
      {message::UploadCloseFailed(s34), P::kUploadCloseFailed, F::kUpload, s34, 0, ""},
      {message::UploadRenameFailed(s34), P::kUploadRenameFailed, F::kUpload, s34, 0, ""},
      {message::UploadFolderNotCreated(), P::kUploadFolderNotCreated, F::kUpload, s00, 0, ""},
      {message::FeinTableNotOpened(s92), P::kFeinTableNotOpened, F::kFeinTable, s92, 0, ""},
      {message::FeinTableNotRead(s04), P::kFeinTableNotRead, F::kFeinTable, s04, 0, ""},
      {message::FeinTableNotDownloaded("refused"), P::kFeinTableNotDownloaded, F::kFeinTable,
       s00, 0, ""},
      {message::ProviderNotFound("ABC"), P::kProviderNotFound, F::kFeinTable, s00, 0, ""},
      {message::SettingsTooLong(2000, 1000), P::kSettingsTooLong, F::kSettings, s00, 0, ""},
      {message::SettingsTooShort(10, 1000), P::kSettingsTooShort, F::kSettings, s00, 0, ""},
      {message::ControlByteInValue("Header Code", F::kSettings, 2, 1), P::kControlByteInValue,
       F::kSettings, s00, 0, ""},
      {message::ControlByteInValue("FEIN Suffix", F::kFeinTable, 2, 1),
       P::kControlByteInValue, F::kFeinTable, s00, 0, ""},
      {message::DirectoryUnreadable(), P::kDirectoryUnreadable, F::kWorkingFolder, s00, 0, ""},
      {message::DirectoryTooLong(80, 90), P::kDirectoryTooLong, F::kWorkingFolder, s00, 0, ""},
      {message::FolderInUse(), P::kFolderInUse, F::kLock, s00, 0, ""},
      {message::FolderLockFailed("Read-only file system"), P::kFolderLockFailed, F::kLock, s00,
       0, "Read-only file system"},
      {message::DataFileIsRunFile("a", "b"), P::kDataFileIsRunFile, F::kTransfer, s00, 0, ""},
      {message::AnotherCallRunning(), P::kAnotherCallRunning, F::kNone, s00, 0, ""},
  };
  for (const Case& c : cases) {
    // Adds the message's text to a failed check in this pass, since the checks themselves do not
    // say which row they belong to.
    SCOPED_TRACE(c.failure.text);
    EXPECT_EQ(c.failure.problem, c.problem);
    EXPECT_EQ(c.failure.file, c.file);
    // The status is compared by its text and its OS error separately, so a lost OS error is
    // reported even when the text agrees.
    EXPECT_EQ(c.failure.status.text(), c.status.text());
    EXPECT_EQ(c.failure.status.os_error(), c.status.os_error());
    EXPECT_EQ(c.failure.record, c.record);
    EXPECT_EQ(c.failure.reason, c.reason);
  }
  // The words follow the facts: the data file's kind, the stamped value's
  // file.
  EXPECT_NE(message::ReadFailed(F::kResult, 3, s04).text.find("record 3 of VQR Result file!"),
            std::string::npos);
  EXPECT_NE(message::TooManyRecords(F::kTransfer).text.find("in VQR Transfer file!"),
            std::string::npos);
  // The same function names a different place for each file: FTPQDA.CFG for the settings, the FEIN
  // table for the provider's values.
  EXPECT_NE(message::ControlByteInValue("Header Code", F::kSettings, 2, 1)
                .text.find("Header Code in FTPQDA.CFG holds"),
            std::string::npos);
  EXPECT_NE(message::ControlByteInValue("FEIN Suffix", F::kFeinTable, 2, 1)
                .text.find("FEIN Suffix in the FEIN table holds"),
            std::string::npos);
}

// With an empty client text this message has 101 characters, so 500 more give 601.
TEST(Messages, ClientTextOfFiveHundredBytesWithoutNulIsShownWhole) {
  Panel dialog = MakeErrorDialog();
  std::string client(500, 'c');
  WriteErrorMessage(dialog, message::FeinTableNotDownloaded(client));
  // Not trimmed here, unlike in the exact-text test: a size of 601 shows that the text ends at its
  // NUL and that the blanks filling the rest of the field are not counted.
  std::string text(TextOf(dialog.data_chars(), 2000));
  EXPECT_EQ(text.size(), 601u);
  EXPECT_NE(text.find(client + "\r\n\r\nTransfer cannot be completed!"),
            std::string::npos);
}

// A text longer than ErrorMessage is cut at its end, and its NUL with it.
TEST(Messages, TextsAreCutWhereTheFieldEnds) {
  Panel dialog = MakeErrorDialog();
  // The heading and its line ends take 68 characters, so 1,932 of the 1,990 client characters fit
  // and the closing sentence is lost. Uncut, the text would have 2,091 characters.
  Failure f = message::FeinTableNotDownloaded(std::string(1990, 'c'));
  EXPECT_EQ(f.text.size(), 2000u);
  WriteErrorMessage(dialog, f);
  // Compares all 2,000 characters by length, because no NUL is left in the field to stop at.
  EXPECT_EQ(std::string(dialog.data_chars(), 2000), f.text);
}

}  // namespace
}  // namespace vqrvfy
