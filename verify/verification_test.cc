/*
 * Runs the whole module against small files and checks what it leaves behind: the host blocks, the
 * dialogs, the upload file, the settings file and the calls to its platform and FTP doubles. Most
 * tests are tables of cases; each case makes its own ScratchFolder, passes its input through
 * Verify, and compares the collected Outcome with expected text built by the helpers. Verify works
 * with relative paths, so the folder has to exist before the call and outlive the checks that read
 * files. Two tests call BuildDataFilePath and ExpectedRecordCount directly, because they need
 * exact bytes or sizes that a full run would not expose.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "run/module.h"
#include "tests/test_support.h"
#include "verify/verification.h"

namespace vqrvfy {
namespace {

using test::HostBlocks;
using test::Lines;
using test::ReadFile;
using test::ScratchFolder;
using test::TestModule;
using test::TransferData;
using test::TransferHeader;
using test::TransferTrailer;
using test::WriteFile;

// The ID is in capitals here while the settings hold "prov0001", so each run that reaches 'U' also
// shows that the lookup raises the settings' ID to capitals before comparing.
const std::string kTable = "PROV0001 123456789 AB\r\n";

// The identity stamped from the settings and the table.
const test::Provider kProvider = {"123456789",       "AB",
                                  "prov0001",        "HCODE0001",
                                  "HEADER TEXT ONE", "HEADER TEXT TWO"};

// Expected records go through the same stamping helper whether they were read or made, so a change
// to the stamped identity belongs in kProvider, not in the cases.
std::string Stamped(std::string r) { return test::Stamped(std::move(r), kProvider); }
// The work records start out as spaces, so a header or trailer made by the run is compared with
// the ' ' variant of the fixture, while records read from the input use the default one.
std::string InsertedHeader() { return Stamped(TransferHeader(' ')); }
std::string GeneratedTrailer(int count) { return Stamped(TransferTrailer(count, ' ')); }
std::string Counted(std::string trailer, int count) {
  return test::WithCount(std::move(trailer), count);
}

// Inside this unnamed namespace the name hides vqrvfy::Outcome, the optional failure that the
// verification functions return. Code here that needs that type has to qualify it.
struct Outcome {
  HostBlocks blocks;
  std::vector<std::string> dialogs;
  std::string upload;  // "<none>" when there is no upload file
  std::vector<uint32_t> pauses;
  std::vector<size_t> flushes;  // dialogs shown before each flush
  std::vector<std::string> ftp_calls;
  std::optional<Failure> failure;  // as the run returned it
};

// The defaults describe a transfer run that finds its provider and can write its upload file, so a
// test sets only the member it is about.
struct Arrange {
  char mode = '1';
  std::string table = kTable;
  bool download_fails = false;
  std::string folder;  // default: the scratch folder
  std::string name = "in.dat";
  std::function<void()> before;  // e.g. a file planted in the folder
  bool full_disk = false;        // every file written fails as on a full disk
  bool close_fails = false;      // ... or fails to close
  bool rename_fails = false;     // ... or to be renamed into place
};

// Plants the settings and data files, runs the module once and gathers the results by value, since
// the module and its doubles are destroyed on return. The data is always written to in.dat;
// setup.name changes only the name the host block asks for, which is how a missing file is
// arranged.
Outcome Verify(const std::string& data, const Arrange& setup = {}) {
  WriteFile("FTPQDA.CFG", test::SampleSettings("prov0001"));
  WriteFile("in.dat", data);
  // Runs after both files are written and before the module exists, so the hook can replace either
  // file or add others that the run will meet.
  if (setup.before) setup.before();
  TestModule t;
  t.platform.full_disk = setup.full_disk;
  t.platform.close_fails = setup.close_fails;
  t.platform.rename_fails = setup.rename_fails;
  t.ftp.table = setup.table;
  t.ftp.fail = setup.download_fails;
  t.ftp.error_text = "530 Login incorrect.";
  Outcome o;
  // The blocks live in the result, so whatever the module writes into them during Call is still
  // there for the assertions.
  HostBlocks& b = o.blocks;
  b.tc[0] = uint8_t(setup.mode);
  char cwd[4096];
  EXPECT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // An empty setup.folder is replaced by the current folder and so cannot express an empty Folder
  // field; EmptyFolderMeansTheRoot fills the block itself for that reason.
  b.SetText(VQRVFY_TC_FOLDER, 100, setup.folder.empty() ? cwd : setup.folder);
  b.SetText(VQRVFY_TC_FILE_NAME, 20, setup.name);
  char size[32];
  // FileSize is eight digits with leading zeros and no NUL: 750 bytes of data become "00000750".
  // The copy takes exactly eight characters, leaving the terminator behind.
  std::snprintf(size, sizeof size, "%08zu", data.size());
  std::memcpy(b.tc.data() + VQRVFY_TC_FILE_SIZE, size, 8);
  o.failure = t.module->Call(b.tc.data(), b.hs.data(), b.report.data());
  o.dialogs = t.display.lines;
  struct stat st;
  // lstat does not follow links, so a symbolic link left under the upload name is reported as
  // "<link>" instead of passing for the file it points to.
  o.upload = ::lstat("UPLOAD/ZELKIFTP.TRN", &st) != 0 ? "<none>"
             : S_ISLNK(st.st_mode)                     ? "<link>"
                                                       : ReadFile("UPLOAD/ZELKIFTP.TRN");
  o.pauses = t.platform.pauses;
  o.flushes = t.display.flushes;
  o.ftp_calls = t.ftp.calls;
  return o;
}

// Builds the complete line the display double records for an error dialog. CR, LF and double
// quotes are escaped because the expected messages contain them; a message with a backslash would
// need one more case here.
std::string ErrorLine(const std::string& message) {
  std::string escaped;
  for (char ch : message) {
    escaped += ch == '\r' ? "\\r" : ch == '\n' ? "\\n" : ch == '"' ? "\\\"" : std::string(1, ch);
  }
  return "{\"panel\":\"FTPERROR\",\"mode\":0,\"title\":\"Error!\",\"message\":\"" + escaped + "\"}";
}

// Picks error dialogs by their panel name, so progress dialogs shown before the error do not
// disturb the comparison, while a second error dialog would still fail it.
std::vector<std::string> Errors(const Outcome& o) {
  std::vector<std::string> out;
  for (const auto& l : o.dialogs) {
    if (l.find("FTPERROR") != std::string::npos) out.push_back(l);
  }
  return out;
}

// One report line, written per trailer. The number is right-aligned in ten columns and counts data
// records only, so headers and trailers are left out. The day is fixed text, so the line matches
// only if the module runs with that same day.
std::string Summary(int data_records) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "  (%10d data records submitted to QDA on 05/21/2026)\r\n",
                data_records);
  std::string s = buf;
  // EditCount's commas, for the small counts these fixtures use.
  return s;
}

// ---- Transfer files that end in 'U' or in a count mismatch -----------------

struct TransferCase {
  // The result is 'U' when the counts agree and 'E' when they do not, yet the upload file is
  // expected in both. The log count goes up with each summary line, so a generated trailer, which
  // has none, leaves it at 0.
  const char* name;
  std::vector<std::string> input;
  std::vector<std::string> upload;
  char result;
  std::string report;
  uint16_t log_count;
};

TEST(TransferVerification, RepairsStampsAndCounts) {
  const auto H = TransferHeader();
  const auto D1 = TransferData(1), D2 = TransferData(2), D3 = TransferData(3);
  // A trailer's count covers header, data and trailer: one header, three data records and one
  // trailer make 5. An inserted header raises a trailer's 4 to 5, but a count that is not digits
  // is kept as it came. With two trailers only the last is compared: its 6 matches the six
  // records, and the 9 before it does no harm. The replace calls rely on the record type being at
  // offset 13 and the count at 14 to 21.
  const std::vector<TransferCase> cases = {
      {"header, data, trailer", {H, D1, D2, D3, TransferTrailer(5)},
       {Stamped(H), Stamped(D1), Stamped(D2), Stamped(D3), Stamped(TransferTrailer(5))},
       'U', Summary(3), 1},
      {"no header: inserted, trailer's count raised", {D1, D2, D3, TransferTrailer(4)},
       {InsertedHeader(), Stamped(D1), Stamped(D2), Stamped(D3), Stamped(TransferTrailer(5))},
       'U', Summary(3), 1},
      {"no trailer: generated, no summary", {H, D1, D2, D3},
       {Stamped(H), Stamped(D1), Stamped(D2), Stamped(D3), GeneratedTrailer(5)},
       'U', "", 0},
      {"neither: both made", {D1, D2, D3},
       {InsertedHeader(), Stamped(D1), Stamped(D2), Stamped(D3), GeneratedTrailer(5)},
       'U', "", 0},
      {"trailer counting data only", {H, D1, D2, D3, TransferTrailer(3)},
       {Stamped(H), Stamped(D1), Stamped(D2), Stamped(D3), Stamped(TransferTrailer(3))},
       'E', Summary(3), 1},
      {"two trailers: each summarised, the last compared",
       {H, D1, TransferTrailer(9), D2, D3, TransferTrailer(6)},
       {Stamped(H), Stamped(D1), Stamped(TransferTrailer(9)), Stamped(D2), Stamped(D3),
        Stamped(TransferTrailer(6))},
       'U', Summary(1) + Summary(2), 2},
      {"records after the trailer are counted and written",
       {H, D1, TransferTrailer(3), D2},
       {Stamped(H), Stamped(D1), Stamped(TransferTrailer(3)), Stamped(D2)},
       'E', Summary(1), 1},
      {"a header in the middle is stamped too", {H, D1, H, TransferTrailer(4)},
       {Stamped(H), Stamped(D1), Stamped(H), Stamped(TransferTrailer(4))},
       'U', Summary(1), 1},
      {"trailer count not made of digits never matches",
       {D1, Counted(TransferTrailer(0), 0).replace(14, 8, "0000000X")},
       {InsertedHeader(), Stamped(D1), Stamped(std::string(TransferTrailer(0)).replace(14, 8, "0000000X"))},
       'E', Summary(1), 1},
      {"lower-case record type is data", {H, std::string(TransferData(4)).replace(13, 1, "h"), TransferTrailer(3)},
       {Stamped(H), Stamped(std::string(TransferData(4)).replace(13, 1, "h")), Stamped(TransferTrailer(3))},
       'U', Summary(1), 1},
  };
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case keeps the upload file of one from being taken for the result of
    // the next.
    ScratchFolder folder;
    Outcome o = Verify(Lines(c.input));
    EXPECT_EQ(o.blocks.result(), c.result);
    EXPECT_EQ(o.upload, Lines(c.upload));
    EXPECT_EQ(o.blocks.report_text(), c.report);
    EXPECT_EQ(o.blocks.log_count(), c.log_count);
    EXPECT_EQ(o.pauses, std::vector<uint32_t>{2000});
    // Folder and FileName point at the upload file, mismatch or not; the
    // whole path field is copied.
    EXPECT_EQ(o.blocks.Text(VQRVFY_TC_FOLDER, 100),
              folder.path() + "/UPLOAD" + std::string(100 - folder.path().size() - 7, '\0'));
    // The length is given because the text has a NUL inside: twelve characters of name, the NUL
    // and seven spaces fill the field's 20. Without it the string would end at the NUL and the
    // spaces would go unchecked.
    EXPECT_EQ(o.blocks.Text(VQRVFY_TC_FILE_NAME, 20), std::string("ZELKIFTP.TRN\0       ", 20));
    std::vector<std::string> want_errors;
    if (c.result == 'E') {
      want_errors.push_back(ErrorLine(
          "VQR record count in trailer does not equal\r\nthe number of records written!"));
    }
    EXPECT_EQ(Errors(o), want_errors);
    // This byte reads '1' once a run has gone as far as the table download, even if the download
    // then fails. Runs that stop earlier, and result runs, show 'h'.
    EXPECT_EQ(o.blocks.hs[31], '1');
  }
}

// The table's nine-digit FEIN and two-letter code go into the settings file side by side at offset
// 2400, eleven bytes in all. Comparing the whole file shows that no other byte moved.
TEST(TransferVerification, SettingsKeepTheTableFeinAndNothingElseChanges) {
  ScratchFolder folder;
  Outcome o = Verify(Lines({TransferHeader(), TransferData(1), TransferTrailer(3)}));
  ASSERT_EQ(o.blocks.result(), 'U');
  std::string want = test::SampleSettings("prov0001");
  want.replace(2400, 11, "123456789AB");
  EXPECT_EQ(ReadFile("FTPQDA.CFG"), want);
  // Asserted, not just expected, because the next two lines index the vector.
  ASSERT_EQ(o.ftp_calls.size(), 2u);
  EXPECT_EQ(o.ftp_calls[0], "prepare 7 1");
  EXPECT_EQ(o.ftp_calls[1], "fetch 7 " + folder.path() + "/FEINTBL.FLE 'QDA.PZELKVQR.CLNC'");
}

TEST(TransferVerification, ProgressRefreshesEveryTenRecordsAndAtTheEnd) {
  ScratchFolder folder;
  // Neither header nor trailer is supplied, so both are made and counted: 1 + 19 + 1 gives the
  // final 21. The count reaches 20 at the last data record, and the generated trailer is what
  // makes the closing refresh differ from it.
  std::vector<std::string> input;
  for (int i = 1; i <= 19; ++i) input.push_back(TransferData(i));
  // With the inserted header the first refresh follows the 9th record.
  Outcome o = Verify(Lines(input));
  ASSERT_EQ(o.blocks.result(), 'U');
  std::vector<std::string> statuses;
  for (const auto& l : o.dialogs) {
    size_t at = l.find("\"status\":\"");
    // Skips the ten characters of the key and its opening quote and drops the closing quote and
    // brace, so the status has to be the last member of the dialog's line.
    if (at != std::string::npos) statuses.push_back(l.substr(at + 10, l.size() - at - 12));
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{
                          "Verifying: Processing record -         10",
                          "Verifying: Processing record -         20",
                          "Verifying: Processing record -         21"}));
  // 19 lines of 250 bytes promise 19 records: 21 handled show 111%.
  EXPECT_NE(o.dialogs.back().find("\"percent\":\"111\""), std::string::npos);
  EXPECT_NE(o.dialogs.back().find("\"title\":\"File Verification\""), std::string::npos);
  // A display that holds refreshes back shows the last one through the
  // pause.
  EXPECT_EQ(o.flushes, std::vector<size_t>{3});
}

// ---- Transfer runs that end through the error dialog -----------------------

// A failure's facts on one line, as numbers where include/vqrvfy.h numbers
// them: "problem file status record reason".
std::string Facts(const Outcome& o) {
  // A failure without a reason still ends in the separating space, which is why many expected
  // strings below end in a blank.
  if (!o.failure) return "none";
  const Failure& f = *o.failure;
  return std::to_string(int(f.problem)) + " " + std::to_string(int(f.file)) + " " +
         std::string(f.status.text()) + " " + std::to_string(f.record) + " " + f.reason;
}

// downloaded tells whether the run got to the table download, and provider_found whether the FEIN
// check passed. When it did not, the settings file must be unchanged; the default of false
// therefore asks for that check.
struct FailureCase {
  const char* name;
  std::string input;
  Arrange setup;
  std::string message;
  std::string facts;
  bool downloaded;
  bool provider_found = false;
};

TEST(TransferVerification, FailuresEndInEWithTheirMessage) {
  const std::string ok_file = Lines({TransferHeader(), TransferData(1), TransferTrailer(3)});
  Arrange missing;
  missing.name = "nothere.dat";
  Arrange not_listed;
  // The second row has the right ID in lower case and must still not match: only the settings' ID
  // is raised to capitals, and the table's rows are compared as they are.
  not_listed.table = "PROV0002 999999999 ZZ\r\nprov0001 999999999 ZZ\r\n";
  Arrange empty_table;
  empty_table.table = "";
  Arrange bad_table;
  bad_table.table = "PROV0002 999999999 ZZ\r\nPROV0001 1234";  // cut
  Arrange no_download;
  no_download.download_fails = true;
  Arrange full_disk;
  full_disk.full_disk = true;
  Arrange close_fails;
  close_fails.close_fails = true;
  Arrange rename_fails;
  rename_fails.rename_fails = true;
  // The order of the steps shows in the expectations. Opening the file and reading its first
  // record come before the download, so an empty or missing file has downloaded false. Later
  // records are read after the FEIN check, so a cut third record or an overlong second one fails
  // with the provider already found. Writing, closing and renaming the upload file each have their
  // own problem number, 12, 13 and 14.
  const std::vector<FailureCase> cases = {
      {"empty transfer file", "", {},
       "VERIFICATION ERROR: EOF upon reading VQR Transfer file!\r\n\r\nReturn Code: 10",
       "7 1 10 1 ", false},
      {"missing transfer file", ok_file, missing,
       "VERIFICATION ERROR: Opening VQR Transfer file!\r\n\r\nReturn Code: 35",
       "6 1 35 0 No such file or directory", false},
      {"provider not in the table", ok_file, not_listed,
       "VERIFICATION ERROR: Provider FTP ID - \"prov0001\" was not found in the FEIN "
       "table!\r\n\r\nTransfer cannot be completed!",
       "20 5 00 0 ", true},
      {"empty table", ok_file, empty_table,
       "VERIFICATION ERROR: Provider FTP ID - \"prov0001\" was not found in the FEIN "
       "table!\r\n\r\nTransfer cannot be completed!",
       "20 5 00 0 ", true},
      {"table that cannot be read", ok_file, bad_table,
       "VERIFICATION ERROR: Provider FEIN Table could not be read!\r\n\r\n"
       "Transfer cannot be completed!",
       "19 5 04 0 ", true},
      {"download fails", ok_file, no_download,
       "VERIFICATION ERROR: Provider FEIN Table could not be downloaded!\r\n\r\n"
       "530 Login incorrect.\r\n\r\nTransfer cannot be completed!",
       "17 5 00 0 ", true},
      {"record cut in the middle of the file",
       Lines({TransferHeader(), TransferData(1)}) + TransferData(2).substr(0, 100), {},
       "VERIFICATION ERROR: Reading record 3 of VQR Transfer file!\r\n\r\nReturn Code: 04",
       "8 1 04 3 ", true, true},
      {"data past the record length",
       Lines({TransferHeader(), TransferData(1) + "OVERFLOW", TransferTrailer(3)}), {},
       "VERIFICATION ERROR: Reading record 2 of VQR Transfer file!\r\n\r\nReturn Code: 04",
       "8 1 04 2 ", true, true},
      {"full disk under the upload file", Lines({TransferHeader(), TransferData(1)}), full_disk,
       "VERIFICATION ERROR: Writing VQR Upload file!\r\n\r\nReturn Code: 34",
       "12 3 34 0 No space left on device", true, true},
      // The upload file reaches its name only whole: each step is named.
      {"upload file cannot be closed", Lines({TransferHeader(), TransferData(1)}), close_fails,
       "VERIFICATION ERROR: Closing VQR Upload file!\r\n\r\nReturn Code: 30",
       "13 3 30 0 Input/output error", true, true},
      {"upload file cannot be renamed into place", Lines({TransferHeader(), TransferData(1)}),
       rename_fails,
       "VERIFICATION ERROR: Renaming VQR Upload file into place!\r\n\r\nReturn Code: 30",
       "14 3 30 0 Invalid cross-device link", true, true},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    Outcome o = Verify(c.input, c.setup);
    EXPECT_EQ(o.blocks.result(), 'E');
    EXPECT_EQ(Errors(o), std::vector<std::string>{ErrorLine(c.message)});
    EXPECT_EQ(Facts(o), c.facts);
    // A failed run leaves nothing under the upload file's name, and no
    // temporary either.
    EXPECT_EQ(o.upload, "<none>");
    EXPECT_EQ(test::Temporaries("UPLOAD"), std::vector<std::string>{});
    EXPECT_EQ(o.blocks.hs[31], c.downloaded ? '1' : 'h');
    EXPECT_EQ(o.blocks.report_text(), "");
    // Nothing was handed over.
    EXPECT_EQ(o.blocks.Text(VQRVFY_TC_FILE_NAME, 6), c.setup.name.substr(0, 6));
    if (!c.provider_found) {
      // A failed check leaves the settings file as it was.
      EXPECT_EQ(ReadFile("FTPQDA.CFG"), test::SampleSettings("prov0001"));
    }
  }
}

// The missing header makes the run raise the trailer's count by one, and 99,999,999 + 1 no longer
// fits its eight digits. The run has to stop there instead of writing a shortened count.
TEST(TransferVerification, CountsPastEightDigitsAreRefused) {
  ScratchFolder folder;
  Outcome o = Verify(Lines({TransferData(1), TransferTrailer(99999999)}));
  EXPECT_EQ(o.blocks.result(), 'E');
  EXPECT_EQ(Errors(o), std::vector<std::string>{ErrorLine(
                           "VERIFICATION ERROR: Record count in VQR Transfer trailer is too "
                           "large!\r\n\r\nAt most 99,999,999 records can be counted.")});
}

TEST(DataFilePath, BuiltFromFolderAndName) {
  struct Case {
    const char* name;
    std::string folder, file;
    std::string status;  // the open's status, as "Opening VQR ... file!" shows it
  };
  // Status 92 means the name itself was refused, and 35 that no such file exists. A folder of 100
  // fills the field at once; one of 99 leaves room for the separator alone. In both the path is
  // cut and has no NUL.
  const std::vector<Case> cases = {
      {"folder of 100 characters: no room for the name", std::string(100, 'f'), "in.dat", "92"},
      {"folder of 99: no room for the NUL", std::string(99, 'f'), "in.dat", "92"},
      {"empty name: the folder itself", "", "", "92"},
      {"missing file", "/nonexistent", "in.dat", "35"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    Arrange s;
    // Here an empty folder stands for the scratch folder, so the empty name yields that folder's
    // path with a separator at its end, which is refused like a cut path.
    s.folder = c.folder.empty() ? folder.path() : c.folder;
    s.name = c.file;
    Outcome o = Verify(Lines({TransferHeader()}), s);
    EXPECT_EQ(Errors(o), std::vector<std::string>{ErrorLine(
                             "VERIFICATION ERROR: Opening VQR Transfer file!\r\n\r\nReturn Code: " +
                             c.status)});
  }
}

TEST(DataFilePath, EmptyFolderMeansTheRoot) {
  TestModule t;
  HostBlocks b;
  b.SetText(VQRVFY_TC_FOLDER, 100, "");
  b.SetText(VQRVFY_TC_FILE_NAME, 20, "x.dat");
  char field[100];
  // The '#' fill makes untouched bytes visible: the path and its NUL take 7 of the 100, and the
  // other 93 must be left alone, neither cleared nor padded.
  std::memset(field, '#', 100);
  BuildDataFilePath(&t.platform, b.view(), field);
  EXPECT_EQ(std::string(field, 100), std::string("/x.dat\0", 7) + std::string(93, '#'));
}

TEST(ExpectedRecordCount, RoundsHalfUp) {
  struct Case {
    const char* size;
    uint64_t per_record, want;
  };
  // The pairs sit on either side of a half. 2624 bytes give 26240 / 250 = 104, then (104 + 5) / 10
  // = 10; one byte more gives 105 and so 11. With 302 bytes a record, 150 gives 4 and rounds to 0,
  // while 151 gives 5 and rounds to 1. A space or letter among the eight characters makes the
  // result 0.
  const Case cases[] = {
      {"00002624", 250, 10}, {"00002625", 250, 11}, {"00000124", 250, 0},
      {"00000125", 250, 1},  {"00000150", 302, 0},  {"00000151", 302, 1},
      {"99999999", 250, 400000}, {"0000 100", 250, 0}, {"abcdefgh", 302, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpectedRecordCount(c.size, c.per_record), c.want) << c.size;
  }
}

// ---- Result files --------------------------------------------------------

using test::ResultRecord;

struct ResultCase {
  const char* name;
  std::vector<std::string> input;
  char result;
  std::string report;
};

// A result run reports a mismatch only through the 'E' in its result: no error dialog is shown,
// and a match leaves a blank instead of 'U'.
TEST(ResultVerification, CountsAndComparesWithoutWriting) {
  const auto H = ResultRecord('H'), D = ResultRecord('D');
  // Unlike a transfer run, the trailers' counts are added up: 3 + 3 equals the six records read.
  // Without a trailer the sum stays at zeros and cannot match. The count is at offset 21 in these
  // records, not 14.
  const std::vector<ResultCase> cases = {
      {"header, data, trailer", {H, D, D, D, ResultRecord('T', 5)}, ' ', Summary(3)},
      {"no trailer", {H, D, D}, 'E', ""},
      {"trailer counting data only", {H, D, ResultRecord('T', 1)}, 'E', Summary(1)},
      {"two trailers summed", {H, D, ResultRecord('T', 3), D, D, ResultRecord('T', 3)}, ' ',
       Summary(1) + Summary(2)},
      {"a count not made of digits", {H, std::string(ResultRecord('T', 2)).replace(21, 8, "0000000X")},
       'E', Summary(0)},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    Arrange s;
    s.mode = '2';
    Outcome o = Verify(Lines(c.input), s);
    EXPECT_EQ(o.blocks.result(), c.result);
    EXPECT_EQ(o.blocks.report_text(), c.report);
    EXPECT_TRUE(Errors(o).empty());
    EXPECT_EQ(o.upload, "<none>");
    EXPECT_TRUE(o.ftp_calls.empty());
    // The host's file name must survive, since a result run has no upload file to hand over.
    EXPECT_EQ(o.blocks.Text(VQRVFY_TC_FILE_NAME, 7), std::string("in.dat\0", 7));
    EXPECT_EQ(o.blocks.hs[31], 'h');
    EXPECT_EQ(o.pauses, std::vector<uint32_t>{2000});
  }
}

TEST(ResultVerification, FailuresAndRefreshes) {
  {
    ScratchFolder folder;
    Arrange s;
    s.mode = '2';
    Outcome o = Verify("", s);
    EXPECT_EQ(o.blocks.result(), 'E');
    EXPECT_EQ(Errors(o), std::vector<std::string>{ErrorLine(
                             "VERIFICATION ERROR: EOF upon reading VQR Result file!\r\n\r\n"
                             "Return Code: 10")});
  }
  {
    ScratchFolder folder;
    Arrange s;
    s.mode = '2';
    s.name = "nothere.dat";
    // The empty data still goes to in.dat, but the run is asked for another name, so it fails at
    // opening and never gets to the end-of-file error of the block above.
    Outcome o = Verify("", s);
    EXPECT_EQ(Errors(o), std::vector<std::string>{ErrorLine(
                             "VERIFICATION ERROR: Opening VQR Result file!\r\n\r\nReturn Code: 35")});
  }
  {
    ScratchFolder folder;
    Arrange s;
    // A mode that is neither '1' nor '2' is handled as a result run, as the refreshes at every
    // fiftieth record show.
    s.mode = 'X';
    std::vector<std::string> input(120, ResultRecord('D'));
    Outcome o = Verify(Lines(input), s);
    // Nothing is inserted in a result run, so the count stays at 120 while the trailers' sum stays
    // at zero.
    EXPECT_EQ(o.blocks.result(), 'E');  // no trailer
    ASSERT_EQ(o.dialogs.size(), 3u);    // at 50, 100 and the end
    EXPECT_NE(o.dialogs[0].find("record -         50\""), std::string::npos);
    EXPECT_NE(o.dialogs[1].find("record -        100\""), std::string::npos);
    EXPECT_NE(o.dialogs[2].find("record -        120\""), std::string::npos);
    EXPECT_NE(o.dialogs[2].find("\"percent\":\"100\""), std::string::npos);
    EXPECT_EQ(o.flushes, std::vector<size_t>{3});
  }
}

}  // namespace
}  // namespace vqrvfy
