// The receipt store on real folders: receipts written and read back, and
// every name someone else could have planted refused.
#include "cli/receipts/receipt_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "cli/files/file_words.h"
#include "cli/receipts/attempt_id.h"
#include "cli/receipts/receipt_samples_test.h"

namespace vqrvfy::cli {
namespace {

using test::SampleReceipt;
using test::WorkFolder;

constexpr char kId1[] = "20261215T071043Z-1a2b3c4d";
constexpr char kId2[] = "20261215T081043Z-00000002";
constexpr char kId3[] = "20261215T091043Z-00000003";

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Sets the umask for a scope.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(ReceiptStoreTest, AReceiptIsWrittenAndReadBack) {
  for (mode_t mask : {mode_t(022), mode_t(002), mode_t(077)}) {
    SCOPED_TRACE(mask);
    const Umask umask(mask);
    WorkFolder w;
    ReceiptStore store(w.path());
    ASSERT_EQ(store.Open(), std::nullopt);
    EXPECT_EQ(ModeOf(w.receipts()), 0755u);
    const Json receipt = SampleReceipt(kId1);
    std::string json_path, text_path;
    ASSERT_EQ(store.WriteReceipt(receipt, &json_path, &text_path), std::nullopt);
    EXPECT_EQ(json_path, w.receipts() + "/" + kId1 + ".json");
    EXPECT_EQ(text_path, w.receipts() + "/" + kId1 + ".txt");
    EXPECT_EQ(ModeOf(json_path), 0644u);
    EXPECT_EQ(ModeOf(text_path), 0644u);
    EXPECT_EQ(test::ReadWhole(json_path), JsonLine(receipt) + "\n");
    EXPECT_EQ(test::ReadWhole(text_path), ReceiptText(receipt));
    // No temporary left beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(w.receipts()),
                            std::filesystem::directory_iterator()),
              2);
    std::vector<Json> all;
    ASSERT_EQ(store.ReadReceipts(&all), std::nullopt);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], receipt);
    Json one;
    bool missing = true;
    ASSERT_EQ(store.ReadReceipt(kId1, &one, &missing), std::nullopt);
    EXPECT_FALSE(missing);
    EXPECT_EQ(one, receipt);
  }
}

TEST(ReceiptStoreTest, AMissingFolderHoldsNothingAndIsNotMadeByReading) {
  WorkFolder w;
  const ReceiptStore store(w.path());
  std::vector<Json> receipts, lines, open;
  EXPECT_EQ(store.ReadReceipts(&receipts), std::nullopt);
  EXPECT_EQ(store.ReadLedger(&lines), std::nullopt);
  EXPECT_EQ(store.OpenAttempts(&open), std::nullopt);
  Json r;
  bool missing = false;
  EXPECT_EQ(store.ReadReceipt(kId1, &r, &missing), std::nullopt);
  EXPECT_TRUE(missing);
  EXPECT_FALSE(store.FindProvenReceipt(test::kShaA, test::kUrl, &r));
  EXPECT_TRUE(receipts.empty() && lines.empty() && open.empty());
  EXPECT_FALSE(Exists(w.receipts()));
}

// What WriteReceipt refuses: anything the reader would not take back.
TEST(ReceiptStoreTest, AReceiptOutOfShapeIsNotWritten) {
  struct Case {
    const char* name;
    std::function<void(Json*)> change;
    const char* words;
  };
  const Case cases[] = {
      {"an ID that is no ID", [](Json* r) { (*r)["id"] = "../x"; }, "\"id\" is not an ID"},
      {"an ID in upper case", [](Json* r) { (*r)["id"] = "20261215T071043Z-1A2B3C4D"; },
       "\"id\""},
      {"no proof", [](Json* r) { r->erase("proof"); }, "no \"proof\""},
      {"a proof of no kind", [](Json* r) { (*r)["proof"] = "trust me"; }, "\"proof\""},
      {"a key more", [](Json* r) { (*r)["note"] = "x"; }, "\"note\" is no key of it"},
      {"keys out of order",
       [](Json* r) {
         Json proof = (*r)["proof"];
         r->erase("proof");
         (*r)["proof"] = proof;
       },
       "out of place"},
      {"a size in words", [](Json* r) { (*r)["staged_file"]["size"] = "2500"; },
       "\"staged_file\": \"size\" is not a whole number"},
      {"a negative size", [](Json* r) { (*r)["bytes_sent"] = -1; }, "\"bytes_sent\""},
      {"a hash in upper case", [](Json* r) { (*r)["sha256_sent"] = std::string(64, 'A'); },
       "\"sha256_sent\""},
      {"a port of 0", [](Json* r) { (*r)["target"]["port"] = 0; }, "\"port\""},
      {"a time in local form", [](Json* r) { (*r)["ended"] = "2026-12-15 07:10:45"; },
       "\"ended\""},
      {"a second schema", [](Json* r) { (*r)["schema_version"] = 2; }, "\"schema_version\""},
      {"not an object", [](Json* r) { *r = Json::array(); }, "not an object"},
      {"a password in the URL",
       [](Json* r) { (*r)["target"]["url"] = "ftp://prov:s3cret@127.0.0.1:2121/in/Z.TRN"; },
       "\"url\" holds a password, which is never kept"},
      {"a proof the figures do not bear out", [](Json* r) { (*r)["server_size"] = 2499; },
       "its figures do not bear its proof out (the server's size is not the staged file's)"},
      {"bytes sent that are not the staged file",
       [](Json* r) { (*r)["sha256_sent"] = std::string(64, 'c'); },
       "the SHA-256 of the bytes sent is not the staged file's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkFolder w;
    ReceiptStore store(w.path());
    Json receipt = SampleReceipt(kId1);
    c.change(&receipt);
    Error e = store.WriteReceipt(receipt, nullptr, nullptr);
    ASSERT_TRUE(e.has_value());
    EXPECT_NE(e->find(c.words), std::string::npos) << *e;
    EXPECT_EQ(e->find("s3cret"), std::string::npos) << *e;
    EXPECT_FALSE(Exists(w.receipts() + "/../x.json"));
    EXPECT_FALSE(Exists(w.path() + "/x.json"));
    std::vector<Json> all;
    EXPECT_EQ(store.ReadReceipts(&all), std::nullopt);
    EXPECT_TRUE(all.empty());
  }
  // The sample itself is written: the refusals are the changes'.
  WorkFolder w;
  EXPECT_EQ(ReceiptStore(w.path()).WriteReceipt(SampleReceipt(kId1), nullptr, nullptr),
            std::nullopt);
}

TEST(ReceiptStoreTest, TheNewestMatchingReceiptIsFound) {
  WorkFolder w;
  ReceiptStore store(w.path());
  const std::string other_url = "ftps://prov@127.0.0.1:2121/incoming/ZELKIFTP.TRN";
  // Written out of order: the newest is found by its time, not by when
  // it was written or its name.
  ASSERT_EQ(store.WriteReceipt(SampleReceipt(kId3, "2026-12-15T09:00:00Z"), nullptr, nullptr),
            std::nullopt);
  ASSERT_EQ(store.WriteReceipt(SampleReceipt(kId1, "2026-12-15T10:00:00Z"), nullptr, nullptr),
            std::nullopt);
  ASSERT_EQ(store.WriteReceipt(SampleReceipt(kId2, "2026-12-15T11:00:00Z", test::kShaA,
                                             other_url),
                               nullptr, nullptr),
            std::nullopt);
  // The newest of all, but its own figures say the server holds less:
  // written as it stands by hand, since the store would not write it.
  Json short_on_server = SampleReceipt("20261215T121043Z-00000004", "2026-12-15T12:00:00Z");
  short_on_server["server_size"] = 2499;
  test::WriteWhole(w.receipts() + "/20261215T121043Z-00000004.json",
                   JsonLine(short_on_server));
  struct Case {
    std::string sha, url;
    const char* found;  // nullptr: none
  };
  const Case cases[] = {
      {test::kShaA, test::kUrl, kId1},
      {test::kShaA, other_url, kId2},
      {test::kShaB, test::kUrl, nullptr},
      {test::kShaA, "ftp://prov@127.0.0.1:2121/incoming/OTHER.TRN", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Json r;
    const bool found = store.FindProvenReceipt(c.sha, c.url, &r);
    EXPECT_EQ(found, c.found != nullptr);
    if (found && c.found) {
      EXPECT_EQ(r["id"], c.found);
    }
  }
  std::vector<Json> all;
  ASSERT_EQ(store.ReadReceipts(&all), std::nullopt);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0]["id"], "20261215T121043Z-00000004");
  EXPECT_EQ(all[1]["id"], kId2);
  EXPECT_EQ(all[2]["id"], kId1);
  EXPECT_EQ(all[3]["id"], kId3);
}

TEST(ReceiptStoreTest, UnreadableReceiptsAreSkippedAndNamed) {
  WorkFolder w;
  ReceiptStore store(w.path());
  ASSERT_EQ(store.WriteReceipt(SampleReceipt(kId1), nullptr, nullptr), std::nullopt);
  const std::string dir = w.receipts() + "/";
  test::WriteWhole(dir + kId2 + ".json", "{\"schema_version\":1,\"id\":");  // cut short
  test::WriteWhole(dir + kId3 + ".json", JsonLine(SampleReceipt(kId1)));    // names another
  ASSERT_EQ(::symlink((dir + kId1 + ".json").c_str(),
                      (dir + "20261215T101043Z-00000004.json").c_str()),
            0);
  ASSERT_EQ(::mkfifo((dir + "20261215T111043Z-00000005.json").c_str(), 0644), 0);
  // Not receipts by their names: left alone.
  test::WriteWhole(dir + "notes.json", "{");
  test::WriteWhole(dir + kId1 + ".json.tmp-00000000", "{");
  test::WriteWhole(dir + "20261215T071043Z-1a2b3c4d.JSON", "{");
  std::vector<Json> all;
  std::vector<std::string> unreadable;
  ASSERT_EQ(store.ReadReceipts(&all, &unreadable), std::nullopt);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]["id"], kId1);
  ASSERT_EQ(unreadable.size(), 4u);
  EXPECT_NE(unreadable[0].find(std::string(kId2) + ".json is not JSON"), std::string::npos);
  EXPECT_NE(unreadable[1].find("names another receipt"), std::string::npos);
  EXPECT_NE(unreadable[2].find("is a symbolic link"), std::string::npos);
  EXPECT_NE(unreadable[3].find("is a FIFO"), std::string::npos);
  Json r;
  bool missing = false;
  Error e = store.ReadReceipt(kId2, &r, &missing);
  ASSERT_TRUE(e.has_value());
  EXPECT_NE(e->find("is not JSON"), std::string::npos);
}

TEST(ReceiptStoreTest, AnIdThatIsNoIdNamesNoFile) {
  WorkFolder w;
  ReceiptStore store(w.path());
  ASSERT_EQ(store.WriteReceipt(SampleReceipt(kId1), nullptr, nullptr), std::nullopt);
  // A file that a path in the ID would reach.
  test::WriteWhole(w.path() + "/x.json", JsonLine(SampleReceipt(kId1)));
  for (const char* id : {"../x", "x", "", "20261215T071043Z-1a2b3c4d/../../x",
                         "20261215T071043Z-1A2B3C4D", "20261215T071043Z-1a2b3c4d ",
                         "20261215T071043Z-1a2b3c4", "20261215X071043Z-1a2b3c4d"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(IsAttemptId(id));
    Json r;
    bool missing = false;
    Error e = store.ReadReceipt(id, &r, &missing);
    ASSERT_TRUE(e.has_value());
    EXPECT_NE(e->find("is no receipt ID"), std::string::npos);
    EXPECT_TRUE(r.is_null());
  }
  EXPECT_TRUE(IsAttemptId(kId1));
  EXPECT_TRUE(IsAttemptId(NewAttemptId()));
  EXPECT_TRUE(IsUtcTimestamp(UtcTimestamp()));
  EXPECT_NE(NewAttemptId().substr(17), NewAttemptId().substr(17));
}

// Each thing planted at RECEIPTS that no run may write through or trust.
// as_root: only root can give the folder to another user.
struct PlantedFolder {
  const char* name;
  std::function<void(const WorkFolder&, const std::string& elsewhere)> plant;
  const char* words;
  bool as_root = false;
};

void ChownTo(const std::string& path, uid_t uid) { ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0); }

const PlantedFolder kPlantedFolders[] = {
    {"a link to a folder",
     [](const WorkFolder& w, const std::string& elsewhere) {
       ASSERT_EQ(::symlink(elsewhere.c_str(), w.receipts().c_str()), 0);
     },
     "is a symbolic link to "},
    {"a link to nowhere",
     [](const WorkFolder& w, const std::string& elsewhere) {
       ASSERT_EQ(::symlink((elsewhere + "/gone").c_str(), w.receipts().c_str()), 0);
     },
     "is a symbolic link to "},
    {"a regular file",
     [](const WorkFolder& w, const std::string&) { test::WriteWhole(w.receipts(), "x"); },
     "is a regular file, not a folder"},
    {"a folder others may write",
     [](const WorkFolder& w, const std::string&) {
       ASSERT_EQ(::mkdir(w.receipts().c_str(), 0755), 0);
       ASSERT_EQ(::chmod(w.receipts().c_str(), 0777), 0);
     },
     "has mode 0777: others may write in it"},
    {"a folder its group may write",
     [](const WorkFolder& w, const std::string&) {
       ASSERT_EQ(::mkdir(w.receipts().c_str(), 0755), 0);
       ASSERT_EQ(::chmod(w.receipts().c_str(), 0775), 0);
     },
     "has mode 0775"},
    {"a folder of another user's",
     [](const WorkFolder& w, const std::string&) {
       ASSERT_EQ(::mkdir(w.receipts().c_str(), 0755), 0);
       ChownTo(w.receipts(), 65534);
     },
     "belongs to ", true},
};

TEST(ReceiptStoreTest, APlantedReceiptsFolderIsRefusedAndNothingWrittenThroughIt) {
  for (const PlantedFolder& p : kPlantedFolders) {
    SCOPED_TRACE(p.name);
    if (test::LeftOutWithoutRoot(p.as_root, p.name)) continue;
    WorkFolder w, elsewhere;
    p.plant(w, elsewhere.path());
    ReceiptStore store(w.path());
    const auto refused = [&](const Error& e) {
      ASSERT_TRUE(e.has_value());
      EXPECT_NE(e->find(w.receipts()), std::string::npos) << *e;
      EXPECT_NE(e->find(p.words), std::string::npos) << *e;
    };
    refused(store.Open());
    refused(store.AppendToLedger(test::StartLine(kId1, "2026-12-15T07:10:43Z")));
    refused(store.WriteReceipt(SampleReceipt(kId1), nullptr, nullptr));
    std::vector<Json> read;
    refused(store.ReadReceipts(&read));
    refused(store.ReadLedger(&read));
    refused(store.OpenAttempts(&read));
    Json r;
    bool missing = false;
    refused(store.ReadReceipt(kId1, &r, &missing));
    EXPECT_FALSE(store.FindProvenReceipt(test::kShaA, test::kUrl, &r));
    // Nothing reached the folder a link leads to, nor made one there.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
    if (std::filesystem::is_directory(std::filesystem::symlink_status(w.receipts()))) {
      EXPECT_TRUE(std::filesystem::is_empty(w.receipts()));
    }
  }
}

TEST(ReceiptStoreTest, TheRefusalSaysWhoseItIsAndWhatToDo) {
  WorkFolder w;
  ASSERT_EQ(::mkdir(w.receipts().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(w.receipts().c_str(), 0777), 0);
  Error e = ReceiptStore(w.path()).Open();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(*e, w.receipts() + " has mode 0777: others may write in it, so the receipts and "
                "the ledger could be changed by them; run 'chmod go-w " + w.receipts() +
                "' (it is " + UserName(::geteuid()) + "'s) and look over what it holds");
}

}  // namespace
}  // namespace vqrvfy::cli
