// A receipt as people read it: the text form, and the proof borne out by
// the figures.
#include <gtest/gtest.h>

#include <functional>

#include "cli/receipts/receipt_samples_test.h"
#include "cli/receipts/receipt_shapes.h"
#include "cli/receipts/receipt_store.h"

namespace vqrvfy::cli {
namespace {

using test::SampleReceipt;

// The ID's last eight characters appear again in the temporary name the first test expects,
// ZELKIFTP.TRN.vqrvfy-1a2b3c4d.tmp.
constexpr char kId[] = "20261215T071043Z-1a2b3c4d";

// Each phrase is searched for on its own, so the test fixes the wording, the spacing and, where a
// phrase ends in one, the line break, but not the order in which the phrases appear.
TEST(ReceiptTextTest, SaysWhatWasSentWhereWhenHowProvenAndTheHashes) {
  const std::string text = ReceiptText(SampleReceipt(kId));
  // Two letters keep the hashes apart: the data file's is b's, while the staged file, the bytes
  // sent and the server share a's. A text that put the data file's hash in another row would fail.
  const std::string sha_a(64, 'a'), sha_b(64, 'b');
  for (const std::string& words : {
           "Receipt " + std::string(kId) +
               ": sent, and proven on the server by its size and its SHA-256.\n",
           std::string("  Sent to       ") + test::kUrl + "\n",
           std::string("by FTP over TLS (TLSv1.3, TLS_AES_256_GCM_SHA384)"),
           std::string("written as ZELKIFTP.TRN.vqrvfy-1a2b3c4d.tmp, then renamed to "
                       "ZELKIFTP.TRN"),
           std::string("2026-12-15T07:10:43Z to 2026-12-15T07:10:45Z (UTC), 1 transfer\n"),
           std::string("  Data file     /abs/in.trn, 2,480 bytes\n"),
           std::string("  Staged file   /abs/work/UPLOAD/ZELKIFTP.TRN, 10 records, 2,500 "
                       "bytes\n"),
           std::string("  On the server 2,500 bytes\n"),
           "  SHA-256       data file    " + sha_b + "\n",
           "staged file  " + sha_a + "\n", "bytes sent   " + sha_a + "\n",
           "server       " + sha_a + "\n",
           std::string("  Module result 'U'\n"),
           std::string("  Server said   213 2500\n"),
       }) {
    EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
  }
  EXPECT_EQ(text.find("WARNING"), std::string::npos);
  EXPECT_EQ(text.find("NOT proven"), std::string::npos);
}

TEST(ReceiptTextTest, EachProofInItsOwnWords) {
  // Each case turns a fresh sample into another consistent receipt. `says` must be in the text;
  // `never` holds wording that belongs to other cases, so a branch that says too much fails as
  // well.
  struct Case {
    const char* name;
    std::function<void(Json*)> change;
    std::vector<std::string> says;
    std::vector<std::string> never;
  };
  // The proof and the figures behind it change together: a proof by size needs the server's hash
  // set to null, and an unproven one loses both server figures. The copied case has the same
  // none/none tls values as the one in the clear, yet must say nothing of encryption, because no
  // FTP connection was used.
  const Case cases[] = {
      {"by size",
       [](Json* r) {
         (*r)["proof"] = "size";
         (*r)["server_sha256"] = nullptr;
       },
       {"proven on the server by its size (the server gives no SHA-256)", "none given"},
       {"NOT proven", "WARNING"}},
      {"unproven",
       [](Json* r) {
         (*r)["proof"] = "none (accepted with --accept-unproven)";
         (*r)["server_size"] = nullptr;
         (*r)["server_sha256"] = nullptr;
       },
       {"sent, NOT proven", "--accept-unproven", "size not known"},
       {"proven on", "WARNING"}},
      {"straight to its name, copied",
       [](Json* r) {
         (*r)["temporary"] = nullptr;
         (*r)["target"]["method"] = "copy";
         (*r)["target"]["scheme"] = "file";
         (*r)["tls"] = {{"version", "none"}, {"cipher", "none"}};
       },
       {"written straight to ZELKIFTP.TRN", "copied into the folder\n"},
       {"TLS", "not encrypted"}},
      {"in the clear",
       [](Json* r) { (*r)["tls"] = {{"version", "none"}, {"cipher", "none"}}; },
       {"by FTP, not encrypted"},
       {"TLS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json r = SampleReceipt(kId);
    c.change(&r);
    // Checks the case itself first: a change that broke the figures would bring a WARNING into the
    // text, and the wording would be blamed for it.
    EXPECT_EQ(ProofProblem(r), std::nullopt);
    const std::string text = ReceiptText(r);
    for (const std::string& w : c.says) EXPECT_NE(text.find(w), std::string::npos) << w << text;
    for (const std::string& w : c.never) EXPECT_EQ(text.find(w), std::string::npos) << w << text;
  }
}

// A receipt whose figures do not bear its proof out says so wherever it
// is shown.
TEST(ReceiptTextTest, FiguresThatDoNotBearTheProofOutAreNamed) {
  // Each case spoils one figure and leaves the sample's claim of size and SHA-256 standing. A null
  // counts as a mismatch: no server size gives the same words as 2499 against the staged 2500.
  struct Case {
    const char* name;
    std::function<void(Json*)> change;
    const char* words;
  };
  const Case cases[] = {
      {"the server's size", [](Json* r) { (*r)["server_size"] = 2499; },
       "the server's size is not the staged file's"},
      {"no server size", [](Json* r) { (*r)["server_size"] = nullptr; },
       "the server's size is not the staged file's"},
      {"the server's hash", [](Json* r) { (*r)["server_sha256"] = std::string(64, 'c'); },
       "the server's SHA-256 is not the staged file's"},
      {"no server hash", [](Json* r) { (*r)["server_sha256"] = nullptr; },
       "the server's SHA-256 is not the staged file's"},
      {"the bytes sent", [](Json* r) { (*r)["bytes_sent"] = 2400; },
       "the bytes sent are not the staged file's size"},
      {"the hash sent", [](Json* r) { (*r)["sha256_sent"] = std::string(64, 'c'); },
       "the SHA-256 of the bytes sent is not the staged file's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json r = SampleReceipt(kId);
    c.change(&r);
    Error e = ProofProblem(r);
    // This has to be an ASSERT, since the lines after it dereference e.
    ASSERT_TRUE(e.has_value());
    EXPECT_NE(e->find(c.words), std::string::npos) << *e;
    // The warning must carry ProofProblem's own reason word for word, so the receipt text and the
    // check cannot come to say different things.
    EXPECT_NE(ReceiptText(r).find("WARNING: the figures below do not bear this out: " + *e),
              std::string::npos);
  }
}

TEST(ReceiptTextTest, NoControlCharacterLeavesTheText) {
  Json r = SampleReceipt(kId);
  // Left unescaped, the line feed would make "Sent to evil.trn" look like a line of the receipt
  // itself, and the escape sequence would clear the screen.
  r["data_file"]["path"] = "/abs/in\x1b[2J\nSent to evil.trn";
  r["server_replies"] = {"226 ok\r\x07", "\xff"};
  r["module"]["summary"] = {"line\x9b"};
  // These bytes must be escaped under both settings: \xff and a \x9b standing alone are not valid
  // UTF-8, so a terminal that takes UTF-8 gets them no differently.
  for (bool utf8 : {true, false}) {
    const std::string text = ReceiptText(r, utf8);
    // Only the line feed and 0x20 to 0x7E may pass. Reading the bytes as unsigned makes a failure
    // on \xff print 255 rather than -1.
    for (unsigned char c : text) {
      EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << int(c);
    }
    // The path's own line feed comes out as the four characters \x0A, so the size still follows on
    // the same line.
    EXPECT_NE(text.find("/abs/in\\x1B[2J\\x0ASent to evil.trn, 2,480 bytes\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("226 ok\\x0D\\x07\n"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace vqrvfy::cli
