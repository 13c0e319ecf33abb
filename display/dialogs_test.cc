#include "display/dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "display/messages.h"
#include "tests/test_support.h"

namespace vqrvfy {
namespace {


TEST(EditCount, KnownAnswers) {
  const std::pair<const char*, const char*> cases[] = {
      {"00000000", "         0"}, {"00000007", "         7"},
      {"00000010", "        10"}, {"00001234", "     1,234"},
      {"00100000", "   100,000"}, {"01000000", " 1,000,000"},
      {"12345678", "12,345,678"}, {"00000999", "       999"},
      {"10000000", "10,000,000"},
  };
  for (const auto& [digits, want] : cases) {
    char out[10];
    EditCount(digits, out);
    EXPECT_EQ(std::string(out, 10), want) << digits;
  }
}

TEST(PercentDone, KnownAnswers) {
  struct Case {
    uint64_t records, expected;
    const char* percent;
  };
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
  ShowProgress(&display, dialog, "TRANSFER FILE                 ", 10, 40);
  struct {
    std::vector<std::string>& lines;
  } t{display.lines};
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
  auto text = [&] {
    return std::string(TrimRight(TextOf(dialog.data_chars(), 2000)));
  };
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
      {message::FeinTableNotOpened(),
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
  const size_t lengths[] = {65, 74, 63, 72, 74, 93, 114, 101, 72};
  // Longest first, so a shorter message would show a leftover tail.
  WriteErrorMessage(dialog, message::ProviderNotFound("abc     "));
  for (size_t i = 0; i < cases.size(); ++i) {
    WriteErrorMessage(dialog, cases[i].failure);
    EXPECT_EQ(text(), cases[i].text) << i + 1;
    EXPECT_EQ(cases[i].text.size(), lengths[i]) << i + 1;
  }
}

TEST(Messages, ClientTextOfFiveHundredBytesWithoutNulIsShownWhole) {
  Panel dialog = MakeErrorDialog();
  std::string client(500, 'c');
  WriteErrorMessage(dialog, message::FeinTableNotDownloaded(client));
  std::string text(TextOf(dialog.data_chars(), 2000));
  EXPECT_EQ(text.size(), 601u);
  EXPECT_NE(text.find(client + "\r\n\r\nTransfer cannot be completed!"),
            std::string::npos);
}

// A text longer than ErrorMessage is cut at its end, and its NUL with it.
TEST(Messages, TextsAreCutWhereTheFieldEnds) {
  Panel dialog = MakeErrorDialog();
  Failure f = message::FeinTableNotDownloaded(std::string(1990, 'c'));
  EXPECT_EQ(f.text.size(), 2000u);
  WriteErrorMessage(dialog, f);
  EXPECT_EQ(std::string(dialog.data_chars(), 2000), f.text);
}

}  // namespace
}  // namespace vqrvfy
