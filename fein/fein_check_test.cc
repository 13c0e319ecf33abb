// The provider FEIN check on a module wired to the platform double and the
// recording display, with a scripted FTP client or the real one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fein/ftp_client.h"
#include "fein/ftp_limits.h"
#include "fein/ftp_local.h"
#include "run/run.h"
#include "tests/ftp_server_fixture.h"
#include "tests/test_support.h"

namespace vqrvfy {
namespace {

using test::HostBlocks;
using test::Lines;
using test::ReadFile;
using test::RecordingDisplay;
using test::ScratchFolder;
using test::WriteFile;

constexpr int32_t kSession = 7;  // what HostBlocks puts in FtpSession
constexpr char kCannot[] = "\r\n\r\nTransfer cannot be completed!";

// A client that lands a given table (or nothing), or fails with a given
// text, and notes what it was asked and what DownloadFlag was meanwhile.
class ScriptedClient final : public FtpClient {
 public:
  int32_t PrepareSession(int32_t session, int32_t value) override {
    calls.push_back("prepare " + std::to_string(session) + " " +
                    std::to_string(value));
    return 0;
  }
  int32_t FetchRemoteFile(int32_t session, const char* local,
                          const char* remote, int32_t a, int32_t b) override {
    calls.push_back("fetch " + std::to_string(session) + " " + local + " " +
                    remote + " " + std::to_string(a) + " " + std::to_string(b));
    flag_during_fetch = char(hs[hs::kDownloadFlag.offset]);
    if (fail) return -1;
    if (table) WriteFile(local, *table);
    return 1;
  }
  int32_t ReadLastError(int32_t session, char* buf, int32_t size) override {
    calls.push_back("error " + std::to_string(session) + " " +
                    std::to_string(size));
    // Like a client library: up to size bytes, NUL-terminated if room.
    size_t n = std::min(error_text.size(), size_t(size));
    std::memcpy(buf, error_text.data(), n);
    if (n < size_t(size)) buf[n] = '\0';
    return 0;
  }

  std::optional<std::string> table;
  bool fail = false;
  std::string error_text;
  const uint8_t* hs = nullptr;
  char flag_during_fetch = '?';
  std::vector<std::string> calls;
};

// Settings with bytes a careless rewrite would lose: NUL, CR, LF, 0xFF.
std::string Settings(const std::string& ftp_id) {
  std::string s = test::SampleSettings("");
  s.replace(settings::kProviderFtpId.offset, 8, ftp_id);
  s.replace(200, 5, std::string("\0\r\n\xFF\x1A", 5));
  s.replace(2700, 3, "END");
  return s;
}

// Each test runs in its own scratch folder; StartUpWith writes FTPQDA.CFG
// to the current one and starts a module up there on the host's blocks.
class FeinCheck : public testing::Test {
 protected:
  void StartUpWith(FtpClient* ftp, const std::string& settings) {
    settings_ = settings;
    WriteFile("FTPQDA.CFG", settings);
    module_ = std::make_unique<Module>(
        Services{&platform_, &display_, ftp, 0});
    run_ = std::make_unique<vqrvfy::Run>(
        module_->services, module_->kept,
        HostView(blocks_.tc.data(), blocks_.hs.data(), blocks_.report.data()));
    ASSERT_FALSE(run_->StartUp().has_value());
  }
  Kept& m() { return module_->kept; }
  // The check, and the run's ending where it fails. True when the run
  // goes on.
  bool Check() {
    Outcome failed = run_->CheckProviderFein();
    if (failed) run_->End(*failed);
    return !failed;
  }
  std::string table_path() const { return folder_.path() + "/FEINTBL.FLE"; }
  std::string MessageBytes(size_t n) {
    return std::string(m().error_dialog.data_chars(), n);
  }
  // The provider's check over `session`, which is then closed: whether the
  // run went on, and the client's description of the fetch's failure.
  std::string CheckOver(int32_t session, bool* went_on) {
    SetSession(session);
    StartUpWith(DefaultFtpClient(), Settings("PROV0001"));
    *went_on = Check();
    char text[500];
    DefaultFtpClient()->ReadLastError(session, text, int32_t(sizeof text));
    CloseSession(session);
    return text;
  }
  // A folder `served` below `under` holding the agency's table as `text`.
  static std::string ServedTable(const std::string& under, const std::string& text) {
    const std::string served = under + "/served";
    std::filesystem::create_directories(served);
    WriteFile(served + "/" + test::kRemoteTableName, text);
    return served;
  }
  void SetSession(int32_t session) {
    for (int i = 0; i < 4; ++i) {
      blocks_.tc[tc::kFtpSession.offset + i] =
          uint8_t(uint32_t(session) >> (8 * i));
    }
  }

  // The run went on with this FEIN and suffix, kept in memory and in the
  // settings file, which differs from before only there.
  void ExpectFound(bool went_on, const std::string& fein_and_suffix) {
    EXPECT_TRUE(went_on);
    EXPECT_EQ(blocks_.result(), ' ');
    EXPECT_TRUE(display_.lines.empty());
    std::string want = settings_;
    want.replace(2400, 11, fein_and_suffix);
    EXPECT_EQ(std::string(m().settings_record.data(), 2721), want);
    EXPECT_EQ(ReadFile("FTPQDA.CFG"), want);
    EXPECT_FALSE(m().fein_file.marked_open);
    EXPECT_EQ(blocks_.hs[hs::kDownloadFlag.offset], '1');
    EXPECT_TRUE(test::Exists("FEINTBL.FLE"));  // it stays after the run
  }

  // The run ended with this message in the error dialog and the settings
  // as they were.
  void ExpectEnded(bool went_on, const std::string& message) {
    EXPECT_FALSE(went_on);
    EXPECT_EQ(blocks_.result(), 'E');
    EXPECT_EQ(MessageBytes(message.size()), message);
    std::string json;
    for (char c : message) {
      switch (c) {
        case '\r': json += "\\r"; break;
        case '\n': json += "\\n"; break;
        case '"': json += "\\\""; break;
        case '\0': break;  // the message ends there
        default: json += c;
      }
    }
    EXPECT_EQ(display_.lines,
              std::vector<std::string>{"{\"panel\":\"FTPERROR\",\"mode\":0,"
                                       "\"title\":\"Error!\",\"message\":\"" +
                                       json + "\"}"});
    EXPECT_EQ(std::string(m().settings_record.data(), 2721), settings_);
    EXPECT_EQ(ReadFile("FTPQDA.CFG"), settings_);
    EXPECT_FALSE(m().fein_file.marked_open);
    EXPECT_EQ(blocks_.hs[hs::kDownloadFlag.offset], '1');
  }

  ScratchFolder folder_;
  FakePlatform platform_;
  RecordingDisplay display_;
  HostBlocks blocks_;
  std::unique_ptr<Module> module_;
  std::unique_ptr<vqrvfy::Run> run_;
  std::string settings_;
};

std::string NotFound(const std::string& id_as_stored) {
  return "VERIFICATION ERROR: Provider FTP ID - \"" + id_as_stored +
         "\" was not found in the FEIN table!" + kCannot;
}

std::string NotDownloaded(const std::string& client_text) {
  return "VERIFICATION ERROR: Provider FEIN Table could not be downloaded!"
         "\r\n\r\n" +
         client_text + kCannot + std::string(1, '\0');
}

const std::string kNotOpened =
    std::string(
        "VERIFICATION ERROR: Provider FEIN Table could not be opened!") +
    kCannot;
const std::string kNotRead =
    std::string("VERIFICATION ERROR: Provider FEIN Table could not be read!") +
    kCannot;

TEST_F(FeinCheck, FindsTheProvider) {
  struct Case {
    const char* name;
    const char* settings_id;  // 8 characters as stored
    std::string table;
    const char* fein_and_suffix;
  };
  const Case cases[] = {
      {"first of two matches", "PROV0001",
       Lines({"PROV0001 111111111 01", "PROV0001 222222222 02"}),
       "11111111101"},
      {"match on the last record", "PROV0001",
       Lines({"AAAA0001 999999999 99", "BBBB0002 888888888 88",
              "PROV0001 333333333 03"}),
       "33333333303"},
      {"lower case in the settings", "prov0001",
       Lines({"PROV0001 444444444 04"}), "44444444404"},
      {"only letters change case", "pr-v.0_1", Lines({"PR-V.0_1 454545454 45"}),
       "45454545445"},
      {"LF line ends", "PROV0001",
       "AAAA0001 999999999 99\nPROV0001 555555555 05\n", "55555555505"},
      {"short ID padded alike", "abc     ", Lines({"ABC      666666666 06"}),
       "66666666606"},
      {"separators are not read", "PROV0001", Lines({"PROV0001x777777777y07"}),
       "77777777707"},
      // The agency's lines may carry more than the 21 characters read.
      {"lines longer than a record", "PROV0001",
       Lines({"AAAA0001 999999999 99 and more", "PROV0001 888888888 08 COUNTY X"}),
       "88888888808"},
      {"an end-of-file mark after the last line", "PROV0001",
       Lines({"PROV0001 121212121 12"}) + "\x1a", "12121212112"},
      {"an end-of-file mark ending the last line", "PROV0001",
       "AAAA0001 999999999 99\r\nPROV0001 131313131 13\x1a", "13131313113"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    ScriptedClient ftp;
    ftp.table = c.table;
    ftp.hs = blocks_.hs.data();
    blocks_.hs[hs::kDownloadFlag.offset] = 'h';
    display_.lines.clear();
    StartUpWith(&ftp, Settings(c.settings_id));
    ExpectFound(Check(), c.fein_and_suffix);
    EXPECT_EQ(ftp.flag_during_fetch, '0');
    EXPECT_EQ(ftp.calls,
              (std::vector<std::string>{
                  "prepare 7 1", "fetch 7 " + scratch.path() +
                                     "/FEINTBL.FLE 'QDA.PZELKVQR.CLNC' 0 0"}));
  }
}

TEST_F(FeinCheck, ProviderNotInTheTable) {
  struct Case {
    const char* name;
    std::string settings_id;  // 8 characters as stored
    std::string table;
  };
  const Case cases[] = {
      {"lower case in the table", "PROV0001", Lines({"prov0001 111111111 01"})},
      {"empty table", "PROV0001", ""},
      {"short ID quoted as stored, trailing spaces included", "abc12   ",
       Lines({"ABC12XYZ 111111111 01"})},
      {"short ID padded differently", "ABC     ",
       Lines({std::string("ABC\0\0\0\0\0 111111111 01", 21)})},
      // A blank ID names nobody, and a line without an ID or a FEIN is no
      // provider: either would stamp every record with blanks.
      {"blank ID against an empty line", "        ",
       Lines({"PROV0001 123456789 01", "PROV0002 234567890 00", ""})},
      {"blank ID against a line of NULs", "        ", Lines({std::string(21, '\0')})},
      {"blank ID against a line with a FEIN and no ID", "        ",
       Lines({"         123456789 01"})},
      {"a line with the ID and nothing after it", "PROV0001", Lines({"PROV0001"})},
      {"a line with the ID and a blank FEIN", "PROV0001",
       Lines({"PROV0001           01", "PROV0001\0\0\0\0\0\0\0\0\0\0\0\0\0"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    ScriptedClient ftp;
    ftp.table = c.table;
    ftp.hs = blocks_.hs.data();
    display_.lines.clear();
    StartUpWith(&ftp, Settings(c.settings_id));
    ExpectEnded(Check(), NotFound(c.settings_id));
  }
}

// A settings file that is not one record is refused before the fetch and
// left as it is: a short one holds no whole record (its values would be
// rewritten as blanks), a long one would be cut to its first.
TEST_F(FeinCheck, SettingsFileOfAnotherSize) {
  const std::string whole = Settings("PROV0001");
  struct Case {
    size_t size;
    std::string message;  // "" : the check goes on
  };
  const Case cases[] = {
      {0, "VERIFICATION ERROR: Settings file FTPQDA.CFG is too short!\r\n\r\n"
          "It holds 0 bytes; a settings file is one record of 2,721 bytes."},
      {2700, "VERIFICATION ERROR: Settings file FTPQDA.CFG is too short!\r\n\r\n"
             "It holds 2,700 bytes; a settings file is one record of 2,721 bytes."},
      {2720, "VERIFICATION ERROR: Settings file FTPQDA.CFG is too short!\r\n\r\n"
             "It holds 2,720 bytes; a settings file is one record of 2,721 bytes."},
      {2721, ""},
      {2722, "VERIFICATION ERROR: Settings file FTPQDA.CFG is too long!\r\n\r\n"
             "It holds 2,722 bytes; a settings file is one record of 2,721 bytes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    ScratchFolder scratch;
    ScriptedClient ftp;
    ftp.table = Lines({"PROV0001 123456789 01"});
    ftp.hs = blocks_.hs.data();
    display_.lines.clear();
    const std::string file = (whole + "X").substr(0, c.size);
    StartUpWith(&ftp, file);
    const bool went_on = Check();
    EXPECT_EQ(went_on, c.message.empty());
    if (!c.message.empty()) {
      EXPECT_EQ(MessageBytes(c.message.size()), c.message);
      EXPECT_EQ(ftp.calls, std::vector<std::string>{});  // before the fetch
    }
    if (c.size != 2721) {
      EXPECT_EQ(ReadFile("FTPQDA.CFG"), file);
    }
  }
}

TEST_F(FeinCheck, TableThatCannotBeUsed) {
  struct Case {
    const char* name;
    std::optional<std::string> table;  // nullopt: the client writes none
    bool folder_in_its_place;
    std::string message;
  };
  const Case cases[] = {
      {"missing", std::nullopt, false, kNotOpened},
      {"a folder", std::nullopt, true, kNotOpened},
      {"a cut last line",
       "AAAA0001 999999999 99\r\nPROV0001 1111", false, kNotRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    ScriptedClient ftp;
    ftp.table = c.table;
    ftp.hs = blocks_.hs.data();
    display_.lines.clear();
    StartUpWith(&ftp, Settings("PROV0001"));
    if (c.folder_in_its_place) std::filesystem::create_directory("FEINTBL.FLE");
    ExpectEnded(Check(), c.message);
  }
}

TEST_F(FeinCheck, DownloadFails) {
  const std::string full(500, 'x');
  struct Case {
    const char* name;
    std::string client_text;
    std::string shown;
  };
  const Case cases[] = {
      {"client's text", "Login denied: 530 Authentication failed.",
       "Login denied: 530 Authentication failed."},
      {"no text", "", ""},
      {"500 bytes without a NUL are shown whole", full, full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    ScriptedClient ftp;
    ftp.fail = true;
    ftp.error_text = c.client_text;
    ftp.hs = blocks_.hs.data();
    display_.lines.clear();
    StartUpWith(&ftp, Settings("PROV0001"));
    ExpectEnded(Check(), NotDownloaded(c.shown));
    EXPECT_EQ(ftp.flag_during_fetch, '0');
    ASSERT_EQ(ftp.calls.size(), 3u);
    EXPECT_EQ(ftp.calls[2], "error 7 500");
  }
}

// --- With the real client

TEST_F(FeinCheck, OverAFolderSession) {
  const std::string served = folder_.path() + "/served";
  std::filesystem::create_directories(served);
  WriteFile(served + "/" + test::kRemoteTableName,
            Lines({"AAAA0001 999999999 99", "PROV0001 123456789 01"}));
  int32_t session = OpenSession(("file://" + served + "/").c_str(), "", "", 0);
  SetSession(session);
  StartUpWith(DefaultFtpClient(), Settings("prov0001"));
  ExpectFound(Check(), "12345678901");
  CloseSession(session);
}

TEST_F(FeinCheck, OverAFolderSessionWithoutTheTable) {
  int32_t session =
      OpenSession(("file://" + folder_.path() + "/").c_str(), "", "", 0);
  SetSession(session);
  StartUpWith(DefaultFtpClient(), Settings("PROV0001"));
  bool went_on = Check();
  char text[500];
  DefaultFtpClient()->ReadLastError(session, text, int32_t(sizeof text));
  EXPECT_NE(std::string(text).find("was not found"), std::string::npos) << text;
  ExpectEnded(went_on, NotDownloaded(text));
  EXPECT_FALSE(test::Exists(table_path()));
  CloseSession(session);
}

TEST_F(FeinCheck, TableLargerThanTheLimit) {
  const std::string served = folder_.path() + "/served";
  std::filesystem::create_directories(served);
  const std::string remote = served + "/" + test::kRemoteTableName;
  WriteFile(remote, "PROV0001 123456789 01\n");
  std::filesystem::resize_file(remote, kMaxFeinTableBytes + 1);  // sparse
  bool went_on = false;
  const std::string text =
      CheckOver(OpenSession(("file://" + served + "/").c_str(), "", "", 0), &went_on);
  EXPECT_NE(text.find("larger than"), std::string::npos) << text;
  ExpectEnded(went_on, NotDownloaded(text));
  EXPECT_FALSE(test::Exists(table_path()));
  for (const auto& e : std::filesystem::directory_iterator(folder_.path())) {
    EXPECT_EQ(e.path().filename().string().find("FEINTBL.FLE"),
              std::string::npos);
  }
}

// A server that repeats the password it was sent in its refusal, as sent,
// upper-cased or reversed: the operator sees that a reply was withheld,
// never the password in any form nor its shape.
TEST_F(FeinCheck, RefusalThatRepeatsThePassword) {
  using Echo = test::PyFtpServer::Echo;
  const std::string sent = "Wr0ng-Pw-4y9k";
  for (Echo echo : {Echo::kAsSent, Echo::kUpper, Echo::kReversed}) {
    SCOPED_TRACE(int(echo));
    ScratchFolder scratch;
    display_.lines.clear();
    const std::string served = ServedTable(scratch.path(), "PROV0001 123456789 01\n");
    test::PyFtpServer server;
    test::PyFtpServer::Options options;
    options.echo_password_on_530 = echo;
    std::string why;
    ASSERT_TRUE(server.Start(scratch.path(), served, "prov", "Pw-7f3q!x", options, &why))
        << why;
    bool went_on = false;
    const std::string client_text =
        CheckOver(OpenSession(server.url().c_str(), "prov", sent.c_str(), 0), &went_on);
    ASSERT_NE(server.Commands().find("PASS " + sent), std::string::npos);
    EXPECT_NE(client_text.find("\r\nA server reply was withheld because it held the "
                               "password."),
              std::string::npos)
        << client_text;
    EXPECT_EQ(client_text.find("530 Password"), std::string::npos) << client_text;
    EXPECT_FALSE(HoldsPassword(client_text, sent)) << client_text;
    ExpectEnded(went_on, NotDownloaded(client_text));
    for (const std::string& line : display_.lines) {
      EXPECT_FALSE(HoldsPassword(line, sent)) << line;
    }
  }
}

// The client's own words are shown as they are, though the password is
// one of them: no login was ever sent to a server that is not there.
TEST_F(FeinCheck, TheClientsOwnWordsAreNeverMasked) {
  int port = test::UnusedPort();
  const std::string url = "ftp://127.0.0.1:" + std::to_string(port) + "/";
  bool went_on = false;
  const std::string client_text =
      CheckOver(OpenSession(url.c_str(), "prov", "connect", 0), &went_on);
  EXPECT_NE(client_text.find("onnect to 127.0.0.1"), std::string::npos) << client_text;
  EXPECT_EQ(client_text.find("*****"), std::string::npos) << client_text;
  ExpectEnded(went_on, NotDownloaded(client_text));
}

// A server that trickles the table faster than the stall limit still ends
// at the fetch's deadline (VQRVFY_FTP_DEADLINE_S), with the client's words
// naming the time-out; a malformed deadline leaves the default.
TEST_F(FeinCheck, AFetchEndsAtItsDeadline) {
  const std::string served = ServedTable(folder_.path(), std::string(2000, 'x') + "\n");
  test::PyFtpServer server;
  std::string why;
  ASSERT_TRUE(server.Start(folder_.path(), served, "prov", "Pw-7f3q!x",
                           test::PyFtpServer::Retr::kTrickle, &why))
      << why;
  ::setenv("VQRVFY_FTP_DEADLINE_S", "2", 1);
  bool went_on = false;
  const auto started = std::chrono::steady_clock::now();
  const std::string client_text =
      CheckOver(OpenSession(server.url().c_str(), "prov", "Pw-7f3q!x", 0), &went_on);
  const auto took = std::chrono::steady_clock::now() - started;
  ::unsetenv("VQRVFY_FTP_DEADLINE_S");
  EXPECT_NE(client_text.find("timed out"), std::string::npos) << client_text;
  ExpectEnded(went_on, NotDownloaded(client_text));
  // Not a timing test: a run that waited for the trickle (800 s) or the
  // default deadline (300 s) is what this rules out.
  EXPECT_LT(took, std::chrono::seconds(60));

  for (const char* value : {"", "0", "86401", "2s", "-5", "999999999999", " 2"}) {
    EXPECT_EQ(DeadlineFromEnvironment(value), 300) << value;
  }
  for (auto [value, seconds] : {std::pair{"1", 1L}, {"86400", 86400L}, {"0042", 42L}}) {
    EXPECT_EQ(DeadlineFromEnvironment(value), seconds) << value;
  }
}

TEST_F(FeinCheck, OverFtp) {
  const std::string served = folder_.path() + "/served";
  std::filesystem::create_directories(served);
  WriteFile(served + "/" + test::kRemoteTableName,
            "AAAA0001 999999999 99\nPROV0001 123456789 01\n");
  test::PyFtpServer server;
  std::string why;
  ASSERT_TRUE(server.Start(folder_.path(), served, "prov", "Pw-7f3q!x",
                           test::PyFtpServer::Retr::kNormal, &why))
      << why;
  int32_t session = OpenSession(server.url().c_str(), "prov", "Pw-7f3q!x", 0);
  SetSession(session);
  StartUpWith(DefaultFtpClient(), Settings("PROV0001"));
  ExpectFound(Check(), "12345678901");
  CloseSession(session);
}

}  // namespace
}  // namespace vqrvfy

namespace vqrvfy {
namespace {

// Values stamped into every record of the upload file must not split it:
// a control byte in any of them ends the run before anything is written.
TEST_F(FeinCheck, ControlBytesInStampedValuesEndTheRun) {
  struct Case {
    const char* name;
    Field field;  // of the settings record, or none
    std::string value;
    std::string table_line;
    std::string message;
  };
  const std::string good_line = "PROV0001 123456789 01";
  auto msg = [](const std::string& what, const std::string& where, int at,
                const std::string& hex) {
    return "VERIFICATION ERROR: " + what + " in " + where +
           " holds a control character!\r\n\r\nCharacter " + std::to_string(at) +
           " is the byte 0x" + hex + ", which would split the upload file's records." +
           kCannot + std::string(1, '\0');
  };
  const Case cases[] = {
      {"CR LF in a header text", settings::kHeaderText1, "ACME\r\nPLAN", good_line,
       msg("Header Text 1", "FTPQDA.CFG", 5, "0D")},
      {"an escape in the second header text", settings::kHeaderText2, "\x1b[2J", good_line,
       msg("Header Text 2", "FTPQDA.CFG", 1, "1B")},
      {"DEL in the header code", settings::kHeaderCode, "QDA\x7f", good_line,
       msg("Header Code", "FTPQDA.CFG", 4, "7F")},
      {"a tab in the FTP ID", settings::kProviderFtpId, "PROV\t001", good_line,
       msg("Provider FTP ID", "FTPQDA.CFG", 5, "09")},
      {"a control byte in the table's FEIN", {}, "", "PROV0001 1234\x01" "6789 01",
       msg("Provider FEIN", "the FEIN table", 5, "01")},
      {"an escape in the table's suffix", {}, "", "PROV0001 123456789 \x1b" "A",
       msg("FEIN Suffix", "the FEIN table", 1, "1B")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    ScriptedClient ftp;
    ftp.table = Lines({c.table_line});
    ftp.hs = blocks_.hs.data();
    display_.lines.clear();
    std::string s = Settings("PROV0001");
    if (c.field.width > 0) s.replace(c.field.offset, c.value.size(), c.value);
    StartUpWith(&ftp, s);
    EXPECT_FALSE(Check());
    EXPECT_EQ(blocks_.result(), 'E');
    EXPECT_EQ(MessageBytes(c.message.size()), c.message);
    EXPECT_EQ(display_.lines.size(), 1u);
    EXPECT_EQ(ReadFile("FTPQDA.CFG"), s);
    // Refused settings end the run before the download.
    bool from_settings = c.field.width > 0;
    EXPECT_EQ(ftp.calls.empty(), from_settings);
    EXPECT_EQ(blocks_.hs[hs::kDownloadFlag.offset], from_settings ? 'h' : '1');
  }
  // NUL only ends a text: it is not refused.
  ScratchFolder scratch;
  ScriptedClient ftp;
  ftp.table = Lines({good_line});
  ftp.hs = blocks_.hs.data();
  display_.lines.clear();
  std::string s = Settings("PROV0001");
  s.replace(settings::kHeaderText1.offset, 3, std::string("AB\0", 3));
  StartUpWith(&ftp, s);
  ExpectFound(Check(), "12345678901");
}

}  // namespace
}  // namespace vqrvfy
