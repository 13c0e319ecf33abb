// The readers of the replies a send is proven by, and the transcript that
// keeps them, on replies as real servers word them.
#include "cli/submit/send/ftp_replies.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/credentials/password_echo.h"

namespace vqrvfy::cli {
namespace {

// Plays scripted server bytes into an FtpTranscript and checks what the readers make of the
// exchange that comes out. Conversation builds a greeting, one command and its reply, and the
// tests look that exchange up by its command text, which shows that the readers judge the reply
// and not the command. The last test drives Sent and Received by hand over a longer session, with
// a login, a two-part STOR reply and echoes of the password.
const std::string kPassword = "Pw-7f3q!x";

// One exchange: the command, then the server's bytes.
FtpTranscript Conversation(const std::string& command, const std::string& reply) {
  // The transcript keeps a pointer to the password, and the copy returned here keeps the same one,
  // so the string has to outlive both. kPassword does, being at namespace scope.
  FtpTranscript t(&kPassword);
  t.Received("220 ready\r\n");
  t.Sent(command + "\r\n");
  t.Received(reply);
  return t;
}

// Every reply goes through both readers, so a row also shows that a SIZE answer yields no MLST
// size and the other way round.
TEST(FtpReplies, SizeAndMlst) {
  struct Case {
    const char* reply;
    std::optional<uint64_t> size, mlst;
  };
  // A size of 0 is a value, not a missing one. 99999999999999999999 is above 18446744073709551615,
  // the largest uint64_t, and has to give nothing rather than a wrapped number. The row with
  // "Size=77" holds the fact's name to be read in either case.
  const Case cases[] = {
      {"213 100000\r\n", 100000, std::nullopt},
      {"213 0\r\n", 0, std::nullopt},
      {"550 No such file.\r\n", std::nullopt, std::nullopt},
      {"213 12x\r\n", std::nullopt, std::nullopt},
      {"213 99999999999999999999\r\n", std::nullopt, std::nullopt},
      {"250-Start of list for x\r\n modify=20261215;perm=adfrw;size=1234;type=file; /x\r\n"
       "250 End of list\r\n",
       std::nullopt, 1234},
      {"250-Listing x\r\n type=file;Size=77; x\r\n250 End.\r\n", std::nullopt, 77},
      {"250-Listing x\r\n type=file;modify=1; x\r\n250 End.\r\n", std::nullopt, std::nullopt},
      {"500 Unknown command.\r\n", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    FtpTranscript t = Conversation("SIZE x", c.reply);
    EXPECT_EQ(SizeOf(t.Find("SIZE x", 0)), c.size);
    EXPECT_EQ(MlstSizeOf(t.Find("SIZE x", 0)), c.mlst);
  }
}

TEST(FtpReplies, Hashes) {
  const std::string hex = "4ebba4fd9a2b6aa8fed0614d292d95c11801c20c7093c5e25f9f2a5460cf8646";
  const std::string upper = "4EBBA4FD9A2B6AA8FED0614D292D95C11801C20C7093C5E25F9F2A5460CF8646";
  // `xsha` picks the reader. `why` is a part of the reason to look for; the empty one is found in
  // every string, so it asks nothing of the rows that succeed.
  struct Case {
    std::string reply;
    bool xsha;
    std::optional<std::string> found;
    const char* why;
  };
  // For 100000 bytes a range ending in 100000 or in 99999 covers the file, since servers count the
  // end either way; 0-50000 and 10-100000 do not. Upper-case digits come back in lower case, and
  // hex.substr(1) has 63 digits, one too few.
  const Case cases[] = {
      // mod_digest's words.
      {"213-Computing SHA-256 digest\r\n213 SHA-256 0-100000 " + hex + " up.tmp\r\n", false,
       hex, ""},
      {"213 SHA-256 0-99999 " + upper + " a name with spaces\r\n", false, hex, ""},
      {"213 SHA-1 0-100000 " + hex.substr(0, 40) + " up.tmp\r\n", false, std::nullopt,
       "no SHA-256 of the whole file"},
      {"213 SHA-256 0-50000 " + hex + " up.tmp\r\n", false, std::nullopt,
       "no SHA-256 of the whole file"},
      {"213 SHA-256 10-100000 " + hex + " up.tmp\r\n", false, std::nullopt, "whole file"},
      {"213 SHA-256 0-100000 the-hash-is-not-ready up.tmp\r\n", false, std::nullopt,
       "whole file"},
      {"550 up.tmp: No such file\r\n", false, std::nullopt, "the server answered 550"},
      {"250-Computing SHA256 digest\r\n250 " + upper + "\r\n", true, hex, ""},
      {"213 " + hex + "\r\n", true, hex, ""},
      {"250 " + hex.substr(1) + "\r\n", true, std::nullopt, "carries no SHA-256"},
      {"500 Unknown command.\r\n", true, std::nullopt, "the server answered 500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    FtpTranscript t = Conversation("HASH up.tmp", c.reply);
    std::string why;
    std::optional<std::string> found = c.xsha ? XSha256Of(t.Find("HASH up.tmp", 0), &why)
                                              : HashOf(t.Find("HASH up.tmp", 0), 100000, &why);
    EXPECT_EQ(found, c.found);
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

// SHA-256 counts wherever it stands in the HASH list, with or without a star after it. A HASH line
// without it leaves hash_sha256 false, and a refused FEAT leaves `answered` false, on which
// FtpSend::Prove asks for MLST anyway.
TEST(FtpReplies, Features) {
  FtpTranscript t = Conversation(
      "FEAT",
      "211-Features:\r\n EPSV\r\n HASH CRC32;MD5;SHA-1*;SHA-256;SHA-512;\r\n MLST "
      "modify*;size*;\r\n SIZE\r\n XSHA256\r\n211 End\r\n");
  FtpFeatures f = FeaturesOf(t.Find("FEAT", 0));
  EXPECT_TRUE(f.answered && f.size && f.mlst && f.hash_sha256 && f.xsha256);

  FtpTranscript vsftpd = Conversation("FEAT", "211-Features:\r\n SIZE\r\n TVFS\r\n211 End\r\n");
  f = FeaturesOf(vsftpd.Find("FEAT", 0));
  EXPECT_TRUE(f.answered && f.size);
  EXPECT_FALSE(f.mlst || f.hash_sha256 || f.xsha256);

  FtpTranscript sha1 = Conversation("FEAT", "211-Features:\r\n HASH SHA-1*;MD5\r\n211 End\r\n");
  EXPECT_FALSE(FeaturesOf(sha1.Find("FEAT", 0)).hash_sha256);

  FtpTranscript none = Conversation("FEAT", "500 Unknown command.\r\n");
  EXPECT_FALSE(FeaturesOf(none.Find("FEAT", 0)).answered);
}

TEST(FtpReplies, TranscriptKeepsCommandsAndWithholdsThePassword) {
  FtpTranscript t(&kPassword);
  t.Received("220 ready\r\n");
  t.Sent("USER prov\r\n");
  t.Received("331 Password required\r\n");
  t.Sent("PASS " + kPassword + "\r\n");
  // An echo, in other letters, and one reversed: both withheld whole.
  t.Received("530 Password PW-7F3Q!X was refused.\r\n");
  t.Sent("STOR dir/x\r\n");
  // Two replies to one command: 150 only sets `preliminary`, and 226 becomes the code.
  // FtpSend::Store relies on that flag to know that a file was begun even when the final reply is
  // an error.
  t.Received("150 Opening\r\n");
  t.Received("226 Transfer complete\r\n");
  t.Sent("SIZE dir/x\r\n");
  t.Received("550 x!q3f7-wP\r\n");
  t.Sent("NOOP\r\n");
  // ESC [2J clears a terminal, and C2 9B is the UTF-8 form of the one-character control that opens
  // such sequences.
  t.Received("200 it\x1b[2Jis \xc2\x9b fine\r\n");

  const FtpExchange* pass = t.Find("PASS", 0);
  ASSERT_NE(pass, nullptr);
  EXPECT_TRUE(pass->withheld);
  EXPECT_TRUE(pass->lines.empty());
  const FtpExchange* stor = t.Find("STOR dir/x", 0);
  ASSERT_NE(stor, nullptr);
  EXPECT_EQ(stor->code, 226);
  EXPECT_TRUE(stor->preliminary);
  EXPECT_TRUE(t.Find("SIZE dir/x", 0)->withheld);

  std::vector<std::string> replies = t.Replies(12);
  // The greeting, then USER, PASS, STOR, SIZE and NOOP: the 150 is no reply of its own.
  ASSERT_EQ(replies.size(), 6u);
  EXPECT_EQ(replies[0], "220 ready");
  EXPECT_EQ(replies[2], kReplyWithheld);
  EXPECT_EQ(replies[3], "226 Transfer complete");
  EXPECT_EQ(replies[4], kReplyWithheld);
  // Controls escaped, for a terminal.
  EXPECT_EQ(replies[5], "200 it\\x1b[2Jis \\xc2\\x9b fine");
  for (const std::string& r : replies) {
    EXPECT_FALSE(HoldsPassword(r, kPassword)) << r;
  }
  EXPECT_EQ(t.Replies(2).size(), 2u);
  EXPECT_EQ(t.Replies(2)[1], replies[5]);
}

}  // namespace
}  // namespace vqrvfy::cli
