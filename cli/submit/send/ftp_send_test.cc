// SendFile and RemoveLeftover over FTP against real servers on 127.0.0.1:
// pyftpdlib, well-behaved or not (tests/ftp_test_server.py), vsftpd and
// pure-ftpd with explicit TLS, proftpd with mod_digest's SHA-256.
#include "cli/submit/send/sender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/credentials/password_echo.h"
#include "tests/ftp_server_fixture.h"
#include "tests/send_test_support.h"

namespace vqrvfy::cli {
namespace {

using test::Contents;
using test::NamesIn;
using test::PyFtpServer;
using test::SendScratch;

// Sends a staged file to servers started for the test and compares three accounts of it: the
// outcome, the files in the served folder, and the server's own log. PySend starts a pyftpdlib
// server whose options make it misbehave in a chosen way, and its requests are adjusted by each
// test before SendFile runs. RealServer does the same for vsftpd, pure-ftpd and proftpd, picking
// the start-up through the StartOn overloads. Its requests set VQRVFY_CA_FILE, which is state of
// the whole process, so SendWhole clears it again after the send.
constexpr char kUser[] = "prov";
constexpr char kPassword[] = "Pw-7f3q!x";
constexpr char kName[] = "ZELKIFTP.TRN";
constexpr char kTemporary[] = "ZELKIFTP.TRN.vqrvfy-part";

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// pyftpdlib serving the scratch's srv folder to kUser, with the folder
// incoming/ to send into.
class PySend {
 public:
  // A fatal assertion cannot be used in a constructor, so a failed start is recorded in `started`,
  // and each test asserts that before it goes on. The served folders are made before the server
  // starts, and writing is allowed whatever the given options say.
  explicit PySend(PyFtpServer::Options options = {}, size_t bytes = 300000) {
    options.may_write = true;
    scratch.Stage(test::SomeBytes(bytes));
    std::filesystem::create_directory(incoming());
    std::string why;
    started = server.Start(scratch.path(), scratch.srv(), kUser, kPassword, options, &why);
    EXPECT_TRUE(started) << why;
  }
  std::string incoming() const { return scratch.srv() + "/incoming"; }
  SendTarget Target(const std::string& name = kName) {
    // The folder is part of the URL, relative to the login folder, which is why the commands in
    // the log read "STOR incoming/...".
    return test::TargetOf(name, test::WithUser(server.url(), kUser) + "incoming/");
  }
  SendRequest Request(const std::string& temporary = kTemporary, int seconds = 20) {
    return test::RequestFor(scratch, Target(), kPassword, temporary, seconds);
  }

  // Members are destroyed in reverse order, so the server goes before the scratch folder it was
  // started on. Keep `scratch` declared first.
  SendScratch scratch;
  PyFtpServer server;
  bool started = false;
};

TEST(FtpSend, StoresUnderTheTemporaryProvesItsSizeAndRenamesIt) {
  PySend s;
  ASSERT_TRUE(s.started);
  SendRequest r = s.Request();
  std::vector<std::string> stored;
  // Overwritten by each call, so the check after the send sees the last report, which has to be
  // the full size.
  uint64_t last_progress = 0;
  r.before_store = [&](const std::string& name) { stored.push_back(name); };
  r.progress = [&](uint64_t sent, uint64_t total) {
    EXPECT_EQ(total, s.scratch.bytes().size());
    last_progress = sent;
  };
  SendOutcome o = SendFile(r);
  EXPECT_TRUE(o.sent && o.proven) << o.error;
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.method, "ftp");
  EXPECT_EQ(o.proof, Proof::kSize);
  EXPECT_TRUE(o.renamed);
  EXPECT_EQ(o.temporary, kTemporary);
  EXPECT_EQ(o.temporaries, std::vector<std::string>{kTemporary});
  EXPECT_EQ(stored, std::vector<std::string>{kTemporary});
  EXPECT_EQ(o.bytes_sent, s.scratch.bytes().size());
  EXPECT_EQ(o.server_size, s.scratch.bytes().size());
  EXPECT_EQ(o.sha256_sent, s.scratch.sha256());
  // This server is started without a hash option, so the proof rests on the size and no server
  // hash is recorded.
  EXPECT_EQ(o.server_sha256, "");
  EXPECT_EQ(o.tls_version, "none");
  EXPECT_EQ(o.attempts, 1);
  EXPECT_EQ(o.cleanup, "");
  EXPECT_EQ(last_progress, s.scratch.bytes().size());
  EXPECT_FALSE(o.replies.empty());
  // The bound is kMaxReplies in ftp_send.cc.
  EXPECT_LE(o.replies.size(), 12u);
  // What the server holds: the bytes, under the name alone.
  EXPECT_EQ(NamesIn(s.incoming()), std::set<std::string>{kName});
  EXPECT_TRUE(Contents(s.incoming() + "/" + kName) == s.scratch.bytes());
  // Each command names the path from the login folder; the rename after
  // the size.
  const std::string log = s.server.Commands();
  // Positions in the log stand for order in time. SIZE has to come before RNFR, because the file
  // is proven while it still has its temporary name; a file renamed first would stand under the
  // real name unproven.
  size_t stor = log.find(std::string("STOR incoming/") + kTemporary);
  size_t size = log.find(std::string("SIZE incoming/") + kTemporary);
  size_t rnfr = log.find(std::string("RNFR incoming/") + kTemporary);
  size_t rnto = log.find(std::string("RNTO incoming/") + kName);
  ASSERT_NE(stor, std::string::npos) << log;
  EXPECT_TRUE(stor < size && size < rnfr && rnfr < rnto) << log;
  EXPECT_FALSE(Has(log, "CWD")) << log;
}

// What the server may not do, and what the send then leaves: never a file
// under the name that looks whole.
TEST(FtpSend, ServersThatCannotProveOrRename) {
  // `left` is what the folder holds afterwards, `says` are parts of the error text, and `attempts`
  // counts the transfers started.
  struct Case {
    const char* what;
    PyFtpServer::Options options;
    int retries;
    bool ascii;
    bool sent, proven;
    Proof proof;
    std::set<std::string> left;
    std::vector<const char*> says;
    int attempts;
  };
  // Each option set changes one behaviour, except that a server which can prove nothing needs both
  // SIZE and MLST switched off: with SIZE alone gone, the MLST fact still proves the size.
  PyFtpServer::Options refuse_rename, no_size_mlst, mlst_only, wrong_size;
  refuse_rename.refuse_rename = true;
  no_size_mlst.no_size = no_size_mlst.no_mlst = true;
  mlst_only.no_size = true;
  wrong_size.wrong_size = true;
  const Case cases[] = {
      {"rename refused", refuse_rename, 0, false, false, false, Proof::kNone, {},
       {"did not rename", "553 Renaming is not allowed here."}, 1},
      // Sent and renamed, but no receipt without --accept-unproven.
      {"neither SIZE nor MLST", no_size_mlst, 0, false, true, false, Proof::kNone, {kName},
       {"sent, not proven", "neither SIZE nor MLST"}, 1},
      {"ASCII", {}, 0, true, true, false, Proof::kNone, {kName},
       {"sent, not proven", "ASCII transfer"}, 1},
      {"MLST only", mlst_only, 0, false, true, true, Proof::kSize, {kName}, {}, 1},
      // Sent again under a fresh temporary, then given up, both sizes said.
      {"wrong size", wrong_size, 1, false, false, false, Proof::kNone, {},
       {"not proven", "holds 300001 bytes", "300000 were sent"}, 2},
  };
  // The wrong-size row runs through the loop in FtpSend::Run twice. The server reports 300001 for
  // 300000 bytes, the file is deleted, the one retry is used under a fresh name, and the second
  // mismatch fails the send. An unproven file is no mismatch, so those rows stop after one
  // transfer.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PySend s(c.options);
    ASSERT_TRUE(s.started);
    SendRequest r = s.Request();
    r.retries = c.retries;
    r.ascii = c.ascii;
    SendOutcome o = SendFile(r);
    EXPECT_EQ(o.sent, c.sent) << o.error;
    EXPECT_EQ(o.proven, c.proven) << o.error;
    EXPECT_EQ(o.proof, c.proof);
    EXPECT_EQ(o.attempts, c.attempts);
    EXPECT_EQ(NamesIn(s.incoming()), c.left);
    for (const char* part : c.says) EXPECT_TRUE(Has(o.error, part)) << o.error;
    // In the rows that fail, the data had already been stored, so something has to have been
    // deleted.
    if (!c.sent) {
      EXPECT_TRUE(Has(o.cleanup, "deleted")) << o.cleanup;
    }
    if (c.ascii) {
      EXPECT_TRUE(Has(s.server.Commands(), "TYPE A")) << s.server.Commands();
    }
  }
}

TEST(FtpSend, FreshTemporaryAfterAFailedProof) {
  PyFtpServer::Options wrong_size;
  wrong_size.wrong_size = true;
  PySend s(wrong_size);
  ASSERT_TRUE(s.started);
  SendRequest r = s.Request();
  // Two retries allow three transfers, and each failed proof takes a new temporary.
  r.retries = 2;
  std::vector<std::string> stored;
  r.before_store = [&](const std::string& name) { stored.push_back(name); };
  SendOutcome o = SendFile(r);
  EXPECT_FALSE(o.sent || o.proven);
  ASSERT_EQ(o.temporaries.size(), 3u);
  // before_store is called with a name before its transfer starts, so a caller who notes the names
  // down knows of every temporary, even if the program ends in the middle of one.
  EXPECT_EQ(o.temporaries, stored);
  EXPECT_EQ(o.temporaries[0], kTemporary);
  // Both names end in eight random hex digits, so they could be equal by chance once in about four
  // billion runs.
  EXPECT_NE(o.temporaries[1], o.temporaries[2]);
  for (const std::string& t : o.temporaries) {
    // rfind with position 0 tests for a prefix: the fresh names are the first one with a suffix.
    EXPECT_EQ(t.rfind(kTemporary, 0), 0u) << t;
    EXPECT_TRUE(Has(o.cleanup, "deleted " + t)) << o.cleanup;
  }
  EXPECT_TRUE(NamesIn(s.incoming()).empty());
}

// The rename was made but its answer lost: the send looks and counts it
// as made, rather than call the file under its name a failure.
TEST(FtpSend, ARenameWhoseAnswerWasLost) {
  PyFtpServer::Options lose;
  // With the answer to the rename missing, RenameHappened asks for both sizes: 550 for the old
  // name and the sent size for the new one mean that it was made. That look comes before any
  // retry, since a second RNFR would name a file that is gone.
  lose.lose_rename_reply = true;
  PySend s(lose);
  ASSERT_TRUE(s.started);
  SendRequest r = s.Request();
  r.retries = 2;
  SendOutcome o = SendFile(r);
  EXPECT_TRUE(o.sent && o.proven && o.renamed) << o.error;
  EXPECT_EQ(NamesIn(s.incoming()), std::set<std::string>{kName});
  EXPECT_TRUE(Contents(s.incoming() + "/" + kName) == s.scratch.bytes());
}

TEST(FtpSend, AFileChangedSinceItsCheckIsNotProven) {
  PySend s;
  ASSERT_TRUE(s.started);
  SendRequest r = s.Request();
  r.retries = 2;
  // The hash of some other text stands for the file as it was when checked. Run compares it with
  // the hash of the bytes sent before it asks the server anything, and fails without using the
  // retries.
  r.expected_sha256 = test::Sha256Hex("the file as it was checked");
  SendOutcome o = SendFile(r);
  EXPECT_FALSE(o.sent || o.proven);
  EXPECT_TRUE(Has(o.error, "changed after its check")) << o.error;
  EXPECT_TRUE(Has(o.error, s.scratch.sha256())) << o.error;
  EXPECT_EQ(o.attempts, 1);  // sending it again sends the same changed file
  EXPECT_TRUE(NamesIn(s.incoming()).empty());
}

TEST(FtpSend, StraightToTheNameAndDeletedWhenNotProven) {
  PyFtpServer::Options wrong_size, no_dele;
  wrong_size.wrong_size = true;
  // The wrong size is needed here too: without a failed proof there would be nothing to delete,
  // and the refusal would not show.
  no_dele.wrong_size = no_dele.refuse_dele = true;
  {
    PySend s(wrong_size);
    ASSERT_TRUE(s.started);
    // An empty temporary sends straight to the final name. Such a name is not listed in
    // `temporaries`, but it still counts as written, so the failed send deletes it.
    SendOutcome o = SendFile(s.Request(""));
    EXPECT_FALSE(o.sent || o.proven || o.renamed);
    EXPECT_TRUE(o.temporaries.empty());
    EXPECT_TRUE(Has(s.server.Commands(), std::string("STOR incoming/") + kName));
    EXPECT_TRUE(NamesIn(s.incoming()).empty());
    EXPECT_TRUE(Has(o.cleanup, std::string("deleted ") + kName)) << o.cleanup;
  }
  {
    // The server keeps it: the outcome says so.
    PySend s(no_dele);
    ASSERT_TRUE(s.started);
    SendOutcome o = SendFile(s.Request(""));
    EXPECT_FALSE(o.sent || o.proven);
    EXPECT_TRUE(Has(o.cleanup, std::string("the server refused to delete ") + kName))
        << o.cleanup;
    EXPECT_TRUE(Has(o.cleanup, "550 Deleting is not allowed here.")) << o.cleanup;
  }
}

TEST(FtpSend, AQuotedDatasetNameGoesStraightToItsName) {
  PySend s;
  ASSERT_TRUE(s.started);
  // %27 is the URL form of a single quote. The quoted name is sent as it stands, with no folder
  // before it, and pyftpdlib stores it as a file whose name includes the quotes.
  SendTarget target =
      test::TargetOf(test::WithUser(s.server.url(), kUser) + "%27QDA.P12345.UPLOAD%27");
  ASSERT_TRUE(target.quoted);
  SendOutcome o = SendFile(test::RequestFor(s.scratch, target, kPassword, ""));
  EXPECT_TRUE(o.sent && o.proven) << o.error;
  EXPECT_FALSE(o.renamed);
  EXPECT_TRUE(Has(s.server.Commands(), "STOR 'QDA.P12345.UPLOAD'"));
  EXPECT_TRUE(Contents(s.scratch.srv() + "/'QDA.P12345.UPLOAD'") == s.scratch.bytes());
}

TEST(FtpSend, AnInterruptStopsTheTransferAndDeletesWhatItWrote) {
  // 16 MiB, so that plenty is still unsent when the first progress report raises the interrupt.
  PySend s({}, 16 << 20);
  ASSERT_TRUE(s.started);
  std::atomic<int> interrupted{0};
  for (const char* temporary : {kTemporary, ""}) {
    SCOPED_TRACE(temporary);
    // Both rounds share the flag. Left set from the first, it would stop the second send before it
    // had written anything.
    interrupted = 0;
    SendRequest r = s.Request(temporary);
    r.interrupted = &interrupted;
    uint64_t at = 0;
    r.progress = [&](uint64_t sent, uint64_t) {
      // Reacts to the first report that shows data sent. The test for 0 keeps later reports from
      // changing `at` again.
      if (sent > 0 && interrupted == 0) {
        at = sent;
        interrupted = 2;
      }
    };
    SendOutcome o = SendFile(r);
    EXPECT_GT(at, 0u);
    EXPECT_FALSE(o.sent || o.proven);
    EXPECT_EQ(o.interrupted_by, 2);
    EXPECT_TRUE(Has(o.cleanup, "deleted")) << o.cleanup;
    // The clean-up has to work although the flag is still set: FtpSend::Fail tells the link to
    // ignore the interrupt before it sends DELE.
    EXPECT_TRUE(NamesIn(s.incoming()).empty());
  }
  // At once: neither transfer carried the whole file. (A server cannot tell
  // an upload the client broke off from one that ended: it may log either.)
  const std::string transfers = s.server.Transfers();
  std::istringstream lines(transfers);
  std::string command, state;
  uint64_t bytes = 0;
  int seen = 0;
  // Each line of the transfer log has three words: command, bytes, state. The state is read to
  // keep the columns in step, but not judged.
  while (lines >> command >> bytes >> state) {
    ++seen;
    EXPECT_LT(bytes, uint64_t{16} << 20) << transfers;
  }
  // One line for each round. This also guards the loop above, which would check nothing on an
  // empty log.
  EXPECT_EQ(seen, 2) << transfers;
}

TEST(FtpSend, ThePasswordNeverComesBack) {
  for (PyFtpServer::Echo echo :
       {PyFtpServer::Echo::kAsSent, PyFtpServer::Echo::kUpper, PyFtpServer::Echo::kReversed}) {
    PyFtpServer::Options options;
    options.echo_password_on_530 = echo;
    PySend s(options);
    ASSERT_TRUE(s.started);
    // It differs from kPassword, so the login fails and the server's 530 repeats it in the form
    // under test.
    const std::string wrong = "Wrong-Pw-42x";
    SendRequest r = s.Request();
    r.password = wrong;
    r.retries = 3;
    SendOutcome o = SendFile(r);
    EXPECT_FALSE(o.sent);
    // A refused login is not tried again.
    EXPECT_EQ(o.attempts, 1);
    EXPECT_TRUE(Has(s.server.Commands(), "PASS " + wrong));  // the echo happened
    EXPECT_FALSE(HoldsPassword(test::AllText(o), wrong)) << test::AllText(o);
    // The withheld marker has to appear. Its presence shows that the echoing reply reached the
    // transcript and was replaced, not that it was missed.
    EXPECT_TRUE(Has(test::AllText(o), kReplyWithheld)) << test::AllText(o);
  }
}

TEST(FtpSend, TransientRefusalsAreTriedAgain) {
  PyFtpServer::Options busy;
  // The first two connections are greeted with 421. Two retries allow three tries, so the third
  // one gets through, with nothing to spare.
  busy.greet_421 = 2;
  PySend s(busy);
  ASSERT_TRUE(s.started);
  SendRequest r = s.Request();
  r.retries = 2;
  SendOutcome o = SendFile(r);
  EXPECT_TRUE(o.sent && o.proven) << o.error;
  EXPECT_EQ(o.attempts, 3);
  EXPECT_EQ(NamesIn(s.incoming()), std::set<std::string>{kName});
}

TEST(FtpSend, AnInterruptEndsTheWaitBeforeAnotherTry) {
  PyFtpServer::Options busy;
  // More refusals than the four tries that three retries allow, so the send cannot succeed before
  // the interrupt comes.
  busy.greet_421 = 5;
  PySend s(busy);
  ASSERT_TRUE(s.started);
  SendRequest r = s.Request();
  r.retries = 3;
  std::atomic<int> interrupted{0};
  r.interrupted = &interrupted;
  // The first try ends at once (421); the interrupt comes while the send
  // waits to try again, or, on a slow machine, during the first try.
  std::thread user([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    interrupted = 2;
  });
  SendOutcome o = SendFile(r);
  // The thread writes to a local variable of this test, and destroying a thread that was not
  // joined ends the program. The checks before this line must therefore not be ones that return
  // early.
  user.join();
  EXPECT_FALSE(o.sent);
  EXPECT_EQ(o.interrupted_by, 2);
  EXPECT_EQ(o.attempts, 1);
}

TEST(FtpSend, ATransientRefusalPastTheRetriesFails) {
  PyFtpServer::Options busy;
  busy.greet_421 = 2;
  PySend s(busy);
  ASSERT_TRUE(s.started);
  SendRequest r = s.Request();
  // One retry against two refusals: the second 421 uses up the last try and ends up in the error.
  r.retries = 1;
  SendOutcome o = SendFile(r);
  EXPECT_FALSE(o.sent);
  EXPECT_EQ(o.attempts, 2);
  EXPECT_TRUE(Has(o.error, "421")) << o.error;
  // No STOR was ever answered or begun, so no name was recorded as written and no DELE is tried.
  EXPECT_EQ(o.cleanup, "");  // nothing was written
}

TEST(FtpSend, ARefusedLoginIsNotTriedAgain) {
  PySend s;
  ASSERT_TRUE(s.started);
  SendRequest r = s.Request();
  r.password = "not-the-password";
  r.retries = 3;
  SendOutcome o = SendFile(r);
  EXPECT_FALSE(o.sent);
  EXPECT_EQ(o.attempts, 1);
  const std::string log = s.server.Commands();
  // Searching from the front and from the back ends at the same place only if the password was not
  // sent twice.
  EXPECT_EQ(log.find("PASS "), log.rfind("PASS ")) << log;
  EXPECT_TRUE(Has(o.error, "530")) << o.error;
}

TEST(FtpSend, TheServersHashProvesTheFile) {
  struct Case {
    PyFtpServer::Options::Hash hash;
    bool proven;
    std::vector<std::string> says;
  };
  // The hash of the staged bytes with one more byte at the end. The wrong-hash row expects to find
  // it in the error, as the server's claim.
  const std::string other = test::Sha256Hex(test::SomeBytes(300000) + "x");
  const Case cases[] = {
      {PyFtpServer::Options::Hash::kRight, true, {}},
      {PyFtpServer::Options::Hash::kXsha256, true, {}},
      // Offered, the hash must prove the file: no quiet fall back to the
      // size alone.
      {PyFtpServer::Options::Hash::kGarbage, false,
       {"the server offers SHA-256 but", "the-hash-is-not-ready"}},
      {PyFtpServer::Options::Hash::kWrong, false, {"the server's SHA-256", other}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.hash));
    PyFtpServer::Options options;
    options.hash = c.hash;
    PySend s(options);
    ASSERT_TRUE(s.started);
    SendRequest r = s.Request();
    // A hash that is wrong or unreadable counts as a mismatch and is tried once more under a fresh
    // temporary, hence two transfers in the failing rows and one in the others.
    r.retries = 1;
    SendOutcome o = SendFile(r);
    EXPECT_EQ(o.proven, c.proven) << o.error;
    EXPECT_EQ(o.sent, c.proven);
    for (const std::string& part : c.says) EXPECT_TRUE(Has(o.error, part)) << o.error;
    if (c.proven) {
      const char* asked = c.hash == PyFtpServer::Options::Hash::kXsha256 ? "XSHA256 " : "HASH ";
      EXPECT_TRUE(Has(s.server.Commands(), asked)) << s.server.Commands();
      EXPECT_EQ(o.proof, Proof::kSizeAndHash);
      EXPECT_EQ(o.server_sha256, s.scratch.sha256());
      EXPECT_EQ(o.attempts, 1);
    } else {
      // In both failing rows the error also gives the hash of the bytes sent, so that a user can
      // compare it with what the server says.
      EXPECT_TRUE(Has(o.error, s.scratch.sha256())) << o.error;
      EXPECT_EQ(o.attempts, 2);
      EXPECT_TRUE(NamesIn(s.incoming()).empty());
    }
  }
}

TEST(FtpSend, ADroppedTransferResumesAndIsProvenWhole) {
  constexpr size_t kBytes = 4 << 20;
  PyFtpServer::Options drop;
  drop.stor = PyFtpServer::Options::Stor::kDrop;
  // The connection is dropped after 2097152 of the 4194304 bytes. The send then asks for SIZE and,
  // if the answer lies between 0 and the whole size, goes on with APPE from there.
  drop.drop_after = kBytes / 2;
  // The server's hash is needed for the strongest proof: the right size alone would not show that
  // the two parts were joined at the right place.
  drop.hash = PyFtpServer::Options::Hash::kRight;
  PySend s(drop, kBytes);
  ASSERT_TRUE(s.started);
  SendRequest r = s.Request();
  r.retries = 2;
  std::vector<std::string> stored;
  r.before_store = [&](const std::string& name) { stored.push_back(name); };
  SendOutcome o = SendFile(r);
  EXPECT_TRUE(o.sent && o.proven) << o.error;
  EXPECT_EQ(o.proof, Proof::kSizeAndHash);
  EXPECT_EQ(o.attempts, 2);
  EXPECT_EQ(stored.size(), 1u);  // the append goes on, it stores nothing new
  // The hash of what was sent covers the whole file, although the bytes went out in two transfers.
  EXPECT_EQ(o.sha256_sent, s.scratch.sha256());
  EXPECT_TRUE(Contents(s.incoming() + "/" + kName) == s.scratch.bytes());
  // The second transfer appended the rest only.
  const std::string transfers = s.server.Transfers();
  EXPECT_TRUE(Has(transfers, "STOR ")) << transfers;
  size_t appe = transfers.find("APPE ");
  // Fatal, because the next step counts from this position: npos plus 5 would wrap round to 4 and
  // read a number from the wrong place.
  ASSERT_NE(appe, std::string::npos) << transfers;
  // The byte count follows the command, and stoul stops at the space after it. More than 0 and
  // less than 4194304 means that the transfer went on from a part and did not start over.
  unsigned long appended = std::stoul(transfers.substr(appe + 5));
  EXPECT_GT(appended, 0u);
  EXPECT_LT(appended, kBytes);
  EXPECT_TRUE(Has(transfers.substr(appe), "complete")) << transfers;
}

TEST(FtpSend, TheDeadlineEndsATricklingServer) {
  PyFtpServer::Options trickle;
  trickle.stor = PyFtpServer::Options::Stor::kTrickle;
  PySend s(trickle);
  ASSERT_TRUE(s.started);
  // Six seconds for the whole send. The transfer has to be broken off early enough to leave time
  // for the DELE checked below.
  SendRequest r = s.Request(kTemporary, 6);
  r.retries = 3;
  SendOutcome o = SendFile(r);
  EXPECT_FALSE(o.sent);
  // Ended by the deadline, clean-up included (a loose bound: it is the
  // retries and the trickle it must not wait for).
  EXPECT_LE(SendClock::now(), r.deadline + std::chrono::seconds(2));
  EXPECT_TRUE(Has(o.error, "deadline")) << o.error;
  EXPECT_TRUE(Has(o.cleanup, "deleted")) << o.cleanup;
  EXPECT_TRUE(NamesIn(s.incoming()).empty());
}

TEST(FtpSend, RequiredTlsSendsNoPasswordToAServerWithout) {
  PySend s;
  ASSERT_TRUE(s.started);
  SendRequest r = s.Request();
  r.require_tls = true;
  r.retries = 3;
  SendOutcome o = SendFile(r);
  EXPECT_FALSE(o.sent);
  EXPECT_EQ(o.attempts, 1);
  // TLS was asked for and not given, and the send ended there. USER and PASS must not be in the
  // log, since both would have gone out in the clear.
  EXPECT_TRUE(Has(s.server.Commands(), "AUTH TLS")) << s.server.Commands();
  EXPECT_FALSE(Has(s.server.Commands(), "USER")) << s.server.Commands();
  EXPECT_FALSE(Has(s.server.Commands(), "PASS")) << s.server.Commands();
  EXPECT_TRUE(NamesIn(s.incoming()).empty());
}

TEST(FtpSend, RemoveLeftoverDeletesOnlyWhatMayGo) {
  struct Case {
    const char* what;
    std::string leftover;  // what the server holds under the name; empty: nothing
    // Sizes from this value on are kept, because the file may be whole; 0 sets no limit. With
    // 300000, a leftover of 1000 bytes goes and one of exactly 300000 stays.
    uint64_t only_if_smaller_than;
    bool refuse_dele;
    bool removed, absent;
    const char* says;
  };
  const Case cases[] = {
      {"a part", std::string(1000, 'p'), 300000, false, true, false, "deleted"},
      {"as large as the file", std::string(300000, 'p'), 300000, false, false, false,
       "is left"},
      {"whatever its size", std::string(300000, 'p'), 0, false, true, false, "deleted"},
      {"nothing there", "", 0, false, false, true, "nothing was left"},
      {"kept by the server", std::string(1000, 'p'), 0, true, false, false,
       "the server refused to delete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PyFtpServer::Options options;
    options.refuse_dele = c.refuse_dele;
    PySend s(options);
    ASSERT_TRUE(s.started);
    if (!c.leftover.empty()) {
      // Written straight into the folder, not over FTP. The stream is a temporary that closes at
      // the end of the statement, so the file has its full size before the server is asked about
      // it.
      std::ofstream(s.incoming() + "/" + kTemporary, std::ios::binary) << c.leftover;
    }
    RemoveOutcome o = RemoveLeftover(s.Target(), kPassword, false, kTemporary,
                                     c.only_if_smaller_than,
                                     SendClock::now() + std::chrono::seconds(10));
    EXPECT_EQ(o.removed, c.removed) << o.said;
    EXPECT_EQ(o.absent, c.absent) << o.said;
    EXPECT_TRUE(Has(o.said, c.says)) << o.said;
    // The name must be gone when it was removed or never there, and still be present in the other
    // rows.
    EXPECT_EQ(NamesIn(s.incoming()).count(kTemporary), c.removed || c.absent ? 0u : 1u);
  }
}

// --- TLS and a server's own SHA-256, on the servers that give them.

// How each server starts on the scratch's folder, and the URL (with its
// user) and password a send logs in with.
bool StartOn(const SendScratch& s, test::VsFtpServer* server, std::string* url,
             std::string* password, std::string* why) {
  *password = "Vs-pw-5150";
  // This server brings its own user name, so the password is the part that is chosen here.
  if (!server->Start(s.path(), s.srv(), *password, why)) return false;
  *url = test::WithUser(server->url(), server->kUser);
  return true;
}

// Giving the folder to another user needs privilege. Without it the start counts as failed, even
// though the server itself is running.
bool StartOn(const SendScratch& s, test::PureFtpServer* server, std::string* url,
             std::string* password, std::string* why) {
  *password = kPassword;
  if (!server->Start(s.path(), s.srv(), kUser, kPassword, why)) return false;
  *url = test::WithUser(server->url(), kUser);
  // Its files are served as 'nobody', which must write there.
  return ::chown(s.srv().c_str(), 65534, 65534) == 0;
}

bool StartOn(const SendScratch& s, test::ProFtpServer* server, std::string* url,
             std::string* password, std::string* why) {
  *password = kPassword;
  if (!server->Start(s.path(), s.srv(), kUser, kPassword, why)) return false;
  *url = test::WithUser(server->url(), kUser);
  return true;
}

// A real server started on a scratch with a staged file; skipped with a
// message (failed in CI) where it cannot run.
template <typename Server>
class RealServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty reason means that the server can run here. This is done in SetUp because a skip or
    // a fatal assertion there keeps the test body from running, which a constructor cannot do.
    if (std::string why = Server::Unavailable(); !why.empty()) {
      VQRVFY_SKIP_OR_FAIL_IN_CI(why);
    }
    scratch.Stage(test::SomeBytes(300000));
    std::string why;
    ASSERT_TRUE(StartOn(scratch, &server, &url, &password, &why)) << why;
  }

  SendRequest Request(const std::string& ca) {
    // Without a CA the variable is removed, not left alone, so that a value from the surrounding
    // environment cannot make the untrusted certificate pass.
    if (ca.empty()) {
      ::unsetenv("VQRVFY_CA_FILE");
    } else {
      ::setenv("VQRVFY_CA_FILE", ca.c_str(), 1);
    }
    return test::RequestFor(scratch, test::TargetOf(url + kName), password, kTemporary);
  }

  // Sends the file (trusting `ca`) and checks that it arrived whole under
  // its name alone.
  SendOutcome SendWhole(const std::string& ca = "") {
    // The variable is cleared right after the send and before the checks, so that it does not
    // reach the next test in this process.
    SendOutcome o = SendFile(Request(ca));
    ::unsetenv("VQRVFY_CA_FILE");
    EXPECT_TRUE(o.sent && o.proven) << o.error;
    EXPECT_EQ(NamesIn(scratch.srv()), std::set<std::string>{kName});
    EXPECT_TRUE(Contents(scratch.srv() + "/" + kName) == scratch.bytes());
    EXPECT_FALSE(HoldsPassword(test::AllText(o), password));
    return o;
  }

  // As in PySend, the folder is declared before the server and so outlives it.
  SendScratch scratch;
  Server server;
  std::string url, password;
};

// Neither TLS server is expected to prove by hash, so the size is the whole proof. The version is
// matched by its beginning, so TLS 1.2 and 1.3 both pass; "none" is what a plain connection
// reports.
void ExpectTls(const SendOutcome& o) {
  EXPECT_EQ(o.proof, Proof::kSize);
  EXPECT_EQ(o.tls_version.rfind("TLSv1.", 0), 0u) << o.tls_version;
  EXPECT_NE(o.tls_cipher, "none");
}

using Vsftpd = RealServer<test::VsFtpServer>;
using PureFtpd = RealServer<test::PureFtpServer>;
using Proftpd = RealServer<test::ProFtpServer>;

TEST_F(Vsftpd, ExplicitTls) {
  // The server's own certificate is passed as the CA file, which is what makes it verifiable.
  ExpectTls(SendWhole(server.certificate()));
  EXPECT_TRUE(Has(server.Log(), "AUTH TLS")) << server.Log();
}

TEST_F(PureFtpd, ExplicitTls) { ExpectTls(SendWhole(server.certificate())); }

// A certificate that cannot be verified ends the send before the login,
// and is not tried again: only VQRVFY_CA_FILE can change it.
TEST_F(PureFtpd, AnUntrustedCertificateEndsTheSendBeforeTheLogin) {
  // Builds the request directly, because SendWhole would expect the send to succeed.
  SendRequest r = Request("");
  r.retries = 3;
  SendOutcome o = SendFile(r);
  EXPECT_FALSE(o.sent);
  EXPECT_EQ(o.attempts, 1);
  EXPECT_TRUE(Has(o.error, "VQRVFY_CA_FILE")) << o.error;
  EXPECT_TRUE(NamesIn(scratch.srv()).empty());
  // 230 is the reply to a completed login, so its absence from all the text shows that the send
  // ended before one.
  EXPECT_FALSE(Has(test::AllText(o), "230")) << test::AllText(o);  // never logged in
}

TEST_F(Proftpd, ModDigestProvesBySizeAndSha256) {
  SendOutcome o = SendWhole();
  EXPECT_EQ(o.proof, Proof::kSizeAndHash);
  EXPECT_EQ(o.server_sha256, scratch.sha256());
  // The size is read and reported as well, although a matching hash would already prove it.
  EXPECT_EQ(o.server_size, scratch.bytes().size());
  EXPECT_EQ(o.tls_version, "none");
}

}  // namespace
}  // namespace vqrvfy::cli
