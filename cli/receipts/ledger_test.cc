// The ledger on real folders: lines appended and read back, the attempts
// left open, lines that cannot be read, and a planted name refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "cli/receipts/receipt_samples_test.h"
#include "cli/receipts/receipt_store.h"

namespace vqrvfy::cli {
namespace {

using test::AbandonedLine;
using test::EndLine;
using test::LedgerLine;
using test::StartLine;
using test::WorkFolder;

constexpr char kA[] = "20261215T070000Z-0000000a";
constexpr char kB[] = "20261215T080000Z-0000000b";
constexpr char kC[] = "20261215T090000Z-0000000c";

std::string LedgerPath(const WorkFolder& w) { return w.receipts() + "/ledger.jsonl"; }

void AddRaw(const WorkFolder& w, const std::string& bytes) {
  std::ofstream(LedgerPath(w), std::ios::binary | std::ios::app) << bytes;
}

std::vector<std::string> AttemptsOf(const std::vector<Json>& lines) {
  std::vector<std::string> ids;
  for (const Json& l : lines) ids.push_back(l["attempt"]);
  return ids;
}

TEST(LedgerTest, LinesAreAppendedWholeAndReadBackInOrder) {
  // A umask that takes the others' reading away: the ledger is made 0644
  // all the same, as every receipt is.
  const mode_t old_mask = ::umask(077);
  WorkFolder w;
  ReceiptStore store(w.path());
  const std::vector<Json> lines = {
      StartLine(kA, "2026-12-15T07:00:00Z"),
      LedgerLine("temporary", kA, "2026-12-15T07:00:01Z", {{"temporary", "Z.tmp2"}}),
      EndLine(kA, "2026-12-15T07:00:02Z", "proven"),
      LedgerLine("refused", kB, "2026-12-15T08:00:00Z",
                 {{"reason", "already sent"}, {"data_file", "/abs/in.trn"}}),
  };
  for (const Json& l : lines) ASSERT_EQ(store.AppendToLedger(l), std::nullopt);
  std::string expected;
  for (const Json& l : lines) expected += JsonLine(l) + "\n";
  EXPECT_EQ(test::ReadWhole(LedgerPath(w)), expected);
  struct stat st;
  ASSERT_EQ(::stat(LedgerPath(w).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  std::vector<Json> read;
  int unreadable = -1;
  ASSERT_EQ(store.ReadLedger(&read, &unreadable), std::nullopt);
  EXPECT_EQ(read, lines);
  EXPECT_EQ(unreadable, 0);
  ::umask(old_mask);
}

TEST(LedgerTest, ALineCutShortBeforeStandsAloneAfterTheNextAppend) {
  WorkFolder w;
  ReceiptStore store(w.path());
  ASSERT_EQ(store.AppendToLedger(StartLine(kA, "2026-12-15T07:00:00Z")), std::nullopt);
  AddRaw(w, "{\"schema_version\":1,\"event\":\"end\",\"att");  // a write cut short
  ASSERT_EQ(store.AppendToLedger(StartLine(kB, "2026-12-15T08:00:00Z")), std::nullopt);
  std::vector<Json> read;
  int unreadable = 0;
  ASSERT_EQ(store.ReadLedger(&read, &unreadable), std::nullopt);
  EXPECT_EQ(AttemptsOf(read), (std::vector<std::string>{kA, kB}));
  EXPECT_EQ(unreadable, 1);
}

// The attempts left open by each ledger: a start with no end and no
// abandoned line after it.
TEST(LedgerTest, OpenAttemptsAreStartsWithoutALaterEnd) {
  const std::string t = "2026-12-15T07:00:00Z";
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // JSON lines or anything else
    std::vector<std::string> open;
    int unreadable;
  };
  const auto line = [](const Json& j) { return JsonLine(j); };
  const Case cases[] = {
      {"empty", {}, {}, 0},
      {"start alone", {line(StartLine(kA, t))}, {kA}, 0},
      {"start and end", {line(StartLine(kA, t)), line(EndLine(kA, t, "failed", "refused"))},
       {}, 0},
      {"start and abandoned", {line(StartLine(kA, t)), line(AbandonedLine(kA, t))}, {}, 0},
      {"an end before its start", {line(EndLine(kA, t, "failed", "x")), line(StartLine(kA, t))},
       {kA}, 0},
      {"an end of another attempt",
       {line(StartLine(kA, t)), line(StartLine(kB, t)), line(EndLine(kB, t, "proven"))},
       {kA}, 0},
      {"oldest first",
       {line(StartLine(kC, t)), line(StartLine(kA, t)), line(StartLine(kB, t)),
        line(EndLine(kA, t, "interrupted", "SIGINT"))},
       {kC, kB}, 0},
      {"a temporary does not end it",
       {line(StartLine(kA, t)),
        line(LedgerLine("temporary", kA, t, {{"temporary", "x.tmp"}}))},
       {kA}, 0},
      {"garbage between",
       {line(StartLine(kA, t)), "not json", "{\"schema_version\":1,", "[]", "42",
        "\xff\xfe{}", line(StartLine(kB, t)), "", "   ", line(EndLine(kA, t, "failed", "x"))},
       {kB}, 5},
      {"an end that is no end line",
       {line(StartLine(kA, t)),
        R"({"schema_version":1,"event":"end","attempt":"20261215T070000Z-0000000a"})"},
       {kA}, 1},
      {"an event of no known kind",
       {line(StartLine(kA, t)), line(LedgerLine("finished", kA, t, Json::object()))},
       {kA}, 1},
      {"an attempt that is no ID",
       {line(StartLine(kA, t)), line(EndLine("../x", t, "proven"))}, {kA}, 1},
      {"a start line of another schema",
       {[&] {
         Json s = StartLine(kA, t);
         s["schema_version"] = 2;
         return line(s);
       }()},
       {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkFolder w;
    ReceiptStore store(w.path());
    ASSERT_EQ(store.Open(), std::nullopt);
    std::string bytes;
    for (const std::string& l : c.lines) bytes += l + "\n";
    AddRaw(w, bytes);
    std::vector<Json> open, read;
    ASSERT_EQ(store.OpenAttempts(&open), std::nullopt);
    EXPECT_EQ(AttemptsOf(open), c.open);
    for (const Json& s : open) EXPECT_EQ(s["event"], "start");
    int unreadable = -1;
    ASSERT_EQ(store.ReadLedger(&read, &unreadable), std::nullopt);
    EXPECT_EQ(unreadable, c.unreadable);
  }
}

TEST(LedgerTest, ALineOutOfShapeIsNotAppended) {
  const std::string t = "2026-12-15T07:00:00Z";
  struct Case {
    const char* name;
    Json line;
    const char* words;
  };
  Json time_last = StartLine(kA, t);
  time_last.erase("time");
  time_last["time"] = t;
  Json extra = EndLine(kA, t, "failed", "x");
  extra["note"] = "more";
  const Case cases[] = {
      {"time after the event's keys", time_last, "\"time\" is out of place"},
      {"a key more", extra, "\"note\" is no key of it"},
      {"an outcome of no kind", EndLine(kA, t, "done"), "\"outcome\""},
      {"no event", Json{{"schema_version", 1}}, "no \"event\""},
      {"an event of no kind", LedgerLine("finished", kA, t, Json::object()), "no known kind"},
      {"an attempt that is no ID", StartLine("../x", t), "\"attempt\""},
      {"a password in the target",
       [&] {
         Json s = StartLine(kA, t);
         s["target"] = "ftps://prov:s3cret@[::1]:990/in/Z.TRN";
         return s;
       }(),
       "\"target\" holds a password"},
      {"a password in what a refusal says besides",
       LedgerLine("refused", kA, t,
                  {{"reason", "already sent"}, {"target", "ftp://prov:s3cret@h/in/Z.TRN"}}),
       "\"target\" holds a password"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkFolder w;
    Error e = ReceiptStore(w.path()).AppendToLedger(c.line);
    ASSERT_TRUE(e.has_value());
    EXPECT_NE(e->find(c.words), std::string::npos) << *e;
    EXPECT_NE(::access(w.receipts().c_str(), F_OK), 0);
  }
}

// Each thing planted at RECEIPTS/ledger.jsonl that no append may write
// through or into.
TEST(LedgerTest, APlantedLedgerNameIsRefused) {
  struct Case {
    const char* name;
    std::function<void(const std::string& ledger, const std::string& victim)> plant;
    const char* words;
    bool as_root = false;
  };
  const Case cases[] = {
      {"a link to a file",
       [](const std::string& ledger, const std::string& victim) {
         ASSERT_EQ(::symlink(victim.c_str(), ledger.c_str()), 0);
       },
       "is a symbolic link to "},
      {"a link to nowhere",
       [](const std::string& ledger, const std::string& victim) {
         ASSERT_EQ(::symlink((victim + ".new").c_str(), ledger.c_str()), 0);
       },
       "is a symbolic link to "},
      {"a FIFO",
       [](const std::string& ledger, const std::string&) {
         ASSERT_EQ(::mkfifo(ledger.c_str(), 0644), 0);
       },
       "is a FIFO"},
      {"a folder",
       [](const std::string& ledger, const std::string&) {
         ASSERT_EQ(::mkdir(ledger.c_str(), 0755), 0);
       },
       "is a folder, not a regular file"},
      {"a file others may write",
       [](const std::string& ledger, const std::string&) {
         std::ofstream(ledger) << "\n";
         ASSERT_EQ(::chmod(ledger.c_str(), 0666), 0);
       },
       "has mode 0666"},
      {"a file of another user's",
       [](const std::string& ledger, const std::string&) {
         std::ofstream(ledger) << "\n";
         ASSERT_EQ(::chown(ledger.c_str(), 65534, 65534), 0);
       },
       "belongs to ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (test::LeftOutWithoutRoot(c.as_root, c.name)) continue;
    WorkFolder w, elsewhere;
    const std::string victim = elsewhere.path() + "/victim";
    std::ofstream(victim) << "untouched";
    ReceiptStore store(w.path());
    ASSERT_EQ(store.Open(), std::nullopt);
    c.plant(LedgerPath(w), victim);
    Error e = store.AppendToLedger(StartLine(kA, "2026-12-15T07:00:00Z"));
    ASSERT_TRUE(e.has_value());
    EXPECT_NE(e->find(LedgerPath(w)), std::string::npos) << *e;
    EXPECT_NE(e->find(c.words), std::string::npos) << *e;
    EXPECT_EQ(test::ReadWhole(victim), "untouched");
    EXPECT_NE(::access((victim + ".new").c_str(), F_OK), 0);
  }
}

TEST(LedgerTest, ALedgerThatIsNoFileIsNotRead) {
  WorkFolder w, elsewhere;
  ReceiptStore store(w.path());
  ASSERT_EQ(store.Open(), std::nullopt);
  const std::string victim = elsewhere.path() + "/victim";
  std::ofstream(victim) << JsonLine(StartLine(kA, "2026-12-15T07:00:00Z")) << "\n";
  ASSERT_EQ(::symlink(victim.c_str(), LedgerPath(w).c_str()), 0);
  std::vector<Json> lines;
  Error e = store.ReadLedger(&lines);
  ASSERT_TRUE(e.has_value());
  EXPECT_NE(e->find("is a symbolic link"), std::string::npos) << *e;
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace vqrvfy::cli
