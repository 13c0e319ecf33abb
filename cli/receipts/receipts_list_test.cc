// The rows of `vqrvfy receipts`: each receipt in brief, and the attempts of
// the ledger that did not end proven, newest first.
#include "cli/receipts/receipts_list.h"

#include <gtest/gtest.h>

#include "cli/receipts/receipt_samples_test.h"

namespace vqrvfy::cli {
namespace {

// One ledger holds each way an attempt can stand: proven, failed, killed, killed and cleaned up
// after, sent but unproven with and without a receipt, and refused.
TEST(ReceiptsListTest, TheUnfinishedAttemptsNewestFirst) {
  using test::AbandonedLine;
  using test::EndLine;
  using test::LedgerLine;
  using test::StartLine;
  const char* a = "20261215T070000Z-0000000a";
  const char* b = "20261215T080000Z-0000000b";
  const char* c = "20261215T090000Z-0000000c";
  const char* d = "20261215T100000Z-0000000d";
  const char* e = "20261215T110000Z-0000000e";
  const char* f = "20261215T120000Z-0000000f";
  const char* g = "20261215T121000Z-00000010";
  // The attempts' lines are interleaved on purpose: d's abandoned line falls between e's start and
  // e's end, so lines must be matched by attempt ID and not by their neighbours.
  const std::vector<Json> ledger = {
      StartLine(a, "2026-12-15T07:00:00Z"),
      EndLine(a, "2026-12-15T07:00:05Z", "proven"),
      StartLine(b, "2026-12-15T08:00:00Z"),
      EndLine(b, "2026-12-15T08:00:09Z", "failed", "530 Login incorrect."),
      StartLine(c, "2026-12-15T09:00:00Z"),  // killed
      StartLine(d, "2026-12-15T10:00:00Z"),  // killed, cleaned up by e
      StartLine(e, "2026-12-15T11:00:00Z"),
      AbandonedLine(d, "2026-12-15T11:00:01Z"),
      EndLine(e, "2026-12-15T11:00:07Z", "sent, not proven", "no SIZE"),
      StartLine(g, "2026-12-15T12:10:00Z"),  // accepted unproven: a receipt of its own
      LedgerLine("end", g, "2026-12-15T12:10:05Z",
                 {{"outcome", "sent, not proven"}, {"sent", true}, {"proven", false},
                  {"receipt", g}, {"reason", "the server gave no size"}}),
      LedgerLine("refused", f, "2026-12-15T12:00:00Z",
                 {{"reason", "already sent"}, {"data_file", "/abs/f.trn"}, {"size", 3}}),
  };
  const Json rows = UnfinishedAttempts(ledger);
  std::vector<std::string> order;
  for (const Json& row : rows) order.push_back(row["attempt"]);
  // a is missing because it ended proven, and g because its end names a receipt. The others stand
  // by their last line: f at 12:00:00, e at 11:00:07, d at 11:00:01, c at 09:00:00 and b at
  // 08:00:09.
  EXPECT_EQ(order, (std::vector<std::string>{f, e, d, c, b}));
  // f has only a refused line, so `started` is null and the data file comes from the refusal.
  // `sent` is false although the line does not say so, and the line's size is not carried over.
  EXPECT_EQ(rows[0], Json::parse(R"({"attempt":"20261215T120000Z-0000000f",
      "time":"2026-12-15T12:00:00Z","state":"refused","started":null,
      "data_file":"/abs/f.trn","target":null,"reason":"already sent","sent":false,
      "abandoned":null})"));
  // e has the same outcome as g but no receipt, so it stays in the list.
  EXPECT_EQ(rows[1]["state"], "sent, not proven");
  EXPECT_EQ(rows[1]["sent"], true);
  // d's time is that of the abandoned line, an hour after its start, while `started` keeps the
  // start's own time. `sent` is null because no end says whether anything went out.
  EXPECT_EQ(rows[2], Json::parse(R"({"attempt":"20261215T100000Z-0000000d",
      "time":"2026-12-15T11:00:01Z","state":"never ended","started":"2026-12-15T10:00:00Z",
      "data_file":"/abs/in.trn","target":"ftp://prov@127.0.0.1:2121/incoming/ZELKIFTP.TRN",
      "reason":null,"sent":null,"abandoned":{"time":"2026-12-15T11:00:01Z",
      "temporary_removed":true,"said":"removed ZELKIFTP.TRN.x.tmp"}})"));
  // c has a start and nothing after it, so there is no cleaning up to report.
  EXPECT_EQ(rows[3]["state"], "never ended");
  EXPECT_EQ(rows[3]["abandoned"], nullptr);
  EXPECT_EQ(rows[4]["state"], "failed");
  EXPECT_EQ(rows[4]["reason"], "530 Login incorrect.");
}

TEST(ReceiptsListTest, AReceiptInBrief) {
  Json r = test::SampleReceipt("20261215T071043Z-1a2b3c4d");
  EXPECT_EQ(ReceiptRow(r), Json::parse(R"({"id":"20261215T071043Z-1a2b3c4d",
      "ended":"2026-12-15T07:10:45Z","started":"2026-12-15T07:10:43Z",
      "data_file":"/abs/in.trn","records":10,"size":2500,
      "target":"ftp://prov@127.0.0.1:2121/incoming/ZELKIFTP.TRN",
      "proof":"size and SHA-256 from the server","figures_agree":true})"));
  // One byte short of the staged file's 2500 is enough to turn the verdict; the row is still made,
  // with figures_agree false.
  r["server_size"] = 2499;
  EXPECT_EQ(ReceiptRow(r)["figures_agree"], false);
}

}  // namespace
}  // namespace vqrvfy::cli
