// The command's own check of a staged upload file, on real files: which
// faults it finds and how it names them; and its SHA-256.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_records.h"
#include "cli/check/sha256.h"
#include "cli/check/staged_check.h"

namespace vqrvfy::cli {
namespace {

using Records = std::vector<std::string>;

// Settings() and Stamped() both draw on these values. They have to agree, because the check
// compares each stamped field of a record with the settings field it is copied from.
constexpr char kFein[] = "123456789";
constexpr char kSuffix[] = "01";
constexpr char kFtpId[] = "PROV0001";
constexpr char kCode[] = "QDA000042";
constexpr char kText1[] = "ACME HEALTH PLAN";
constexpr char kText2[] = "CLAIMS";

SettingsRecord Settings() {
  SettingsRecord r;
  r.fill(' ');
  // Copies the text without its terminating null, so the rest of the field keeps its blanks. The
  // width is not checked: a longer value would run on into the bytes after the field.
  auto put = [&](Field f, const char* v) {
    std::copy(v, v + std::char_traits<char>::length(v), r.begin() + long(f.offset));
  };
  put(settings::kProviderFtpId, kFtpId);
  put(settings::kHeaderText1, kText1);
  put(settings::kHeaderText2, kText2);
  put(settings::kProviderFein, kFein);
  put(settings::kFeinSuffix, kSuffix);
  put(settings::kHeaderCode, kCode);
  return r;
}

// Records of blanks, as the module writes the header and trailer it adds.
std::string Header() { return test::TransferHeader(' '); }
std::string Data(int i) { return test::TransferData(i, ' '); }
// The count is written as given, not worked out. It has to include the header and the trailer
// itself: with two data records between them it is 4.
std::string Trailer(int count) { return test::TransferTrailer(count, ' '); }

// What the module makes of each record: stamped as documented.
std::string Stamped(std::string r) {
  return test::Stamped(std::move(r), {kFein, kSuffix, kFtpId, kCode, kText1, kText2});
}

Records StampAll(const Records& in) {
  Records out;
  for (const std::string& r : in) out.push_back(Stamped(r));
  return out;
}

// The last record gets a line end too, so with CR LF the text is a whole number of 250-byte lines
// when each record has its 248 characters.
std::string Join(const Records& records, const char* end = "\r\n") {
  std::string out;
  for (const std::string& r : records) out += r + end;
  return out;
}

class StagedCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the name it chose in place of the X's.
    char tmpl[] = "/tmp/vq-staged-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // Both files go first, since rmdir removes only an empty directory. A test that writes another
    // file there has to remove it as well.
    std::remove((dir_ + "/in").c_str());
    std::remove((dir_ + "/staged").c_str());
    ::rmdir(dir_.c_str());
  }
  StagedCheck Check(const std::string& input, const std::string& staged,
                    const SettingsRecord& settings = Settings()) {
    // Each stream is a temporary that ends with its statement, which flushes and closes the file
    // before the check opens it.
    std::ofstream(dir_ + "/in", std::ios::binary) << input;
    std::ofstream(dir_ + "/staged", std::ios::binary) << staged;
    return CheckStagedFile(dir_ + "/staged", dir_ + "/in", settings);
  }
  std::string dir_;
};

const Records kWhole = {Header(), Data(1), Data(2), Data(3), Trailer(5)};

// The input is kept as records so that the test can choose its line ends. The staged text comes
// from a function, called when the case runs, and `problem` is a fragment to look for, not the
// full message.
struct Case {
  const char* name;
  Records input;
  std::function<std::string()> staged;
  const char* problem;  // nullptr: the check passes
};

// The stamped whole file after `change`.
std::function<std::string()> WholeChanged(std::function<void(Records*)> change) {
  // Captures `change` by value, as the returned function runs after this call has ended. The
  // indexes in a change count from 0 and the records in the messages from 1: (*s)[4] is the
  // trailer, record 5.
  return [change] {
    Records s = StampAll(kWhole);
    change(&s);
    return Join(s);
  };
}

// Each case damages one thing, but the check may report several. With one character removed from
// the third record, that line has 249 bytes while the check still steps by 250: every later line
// is read one byte off, and the file seems to end in a line of 249 bytes.
std::vector<Case> FaultCases() {
  const auto whole = [] { return Join(StampAll(kWhole)); };
  return {
      {"whole file", kWhole, whole, nullptr},
      {"input with LF line ends", kWhole, whole, nullptr},
      {"line ends in LF alone", kWhole, [] { return Join(StampAll(kWhole), "\n"); },
       "CR LF"},
      {"a line one character short", kWhole,
       WholeChanged([](Records* s) { (*s)[2].pop_back(); }), "CR LF"},
      {"file cut inside its last line", kWhole,
       [whole] { return whole().substr(0, whole().size() - 10); },
       "ends in a line of 240 bytes"},
      {"trailer count off by one", kWhole,
       WholeChanged([](Records* s) { (*s)[4] = test::WithCount((*s)[4], 4); }),
       "counts '00000004' records; the file holds 5"},
      {"data record without the FEIN", kWhole,
       WholeChanged([](Records* s) {
         test::PutField(&(*s)[2], transfer_record::kDataFein, "");
       }),
       "FEIN at offset 231 is '         ', expected '123456789'"},
      {"header without the FTP ID", kWhole,
       WholeChanged([](Records* s) {
         test::PutField(&(*s)[0], transfer_record::kHeaderFtpId, "OTHER001");
       }),
       "FTP ID at offset 16 is 'OTHER001'"},
      {"data changed on the way", kWhole,
       WholeChanged([](Records* s) { (*s)[1][5] = 'X'; }), "record 2 (data) at offset 5"},
      {"a record lost", kWhole, WholeChanged([](Records* s) { s->erase(s->begin() + 2); }),
       "the last trailer (record 4) counts '00000005' records; the file holds 4"},
      // A CR the data file carried into a record: the line breaks there,
      // even at its last character, and a line end of CR and a blank is none.
      {"a CR as a header's last character",
       {Header().replace(247, 1, "\r"), Data(1), Data(2), Data(3), Trailer(5)},
       [] {
         // The CR is set after stamping, so no stamped field can overwrite it. Index 247 is the
         // last of the 248 characters, which the message counts from 1; the real CR LF still
         // follows.
         Records s = StampAll(kWhole);
         s[0][247] = '\r';
         return Join(s);
       },
       "line 1 breaks at character 248"},
      {"a line ending in CR and a blank", kWhole,
       [] {
         std::string s = Join(StampAll(kWhole));
         s[2 * transfer_record::kBytesInFile - 1] = ' ';
         return s;
       },
       "line 2 does not end in CR LF"},
      {"a record added", kWhole,
       WholeChanged([](Records* s) { s->push_back(Stamped(Data(9))); }),
       "record 6 has no counterpart"},
      // The inserted header would take the count past its 8 digits: named,
      // never a crash.
      {"trailer count that cannot grow", {Data(1), Trailer(99999999)},
       [] {
         // The input has no header, so the check expects its trailer count plus one: 99999999
         // becomes 100000000, nine digits, which it compares uncut with the eight found in the
         // field.
         return Join({Stamped(Header()), Stamped(Data(1)), Stamped(Trailer(99999999))});
       },
       "(trailer) counts '99999999', expected '100000000'"},
  };
}

TEST_F(StagedCheckTest, FindsEachFaultAndNamesIt) {
  for (const Case& c : FaultCases()) {
    SCOPED_TRACE(c.name);
    // The case is picked by its name: if the name changes in FaultCases() alone, the input gets CR
    // LF and the case merely repeats the first one.
    std::string input = Join(c.input, c.name == std::string("input with LF line ends")
                                          ? "\n" : "\r\n");
    StagedCheck r = Check(input, c.staged());
    if (c.problem == nullptr) {
      EXPECT_TRUE(r.ok) << (r.problems.empty() ? "" : r.problems[0]);
      continue;
    }
    EXPECT_FALSE(r.ok);
    // All problems are searched together, since the expected one need not come first. A trailer
    // count of 4 instead of 5 is reported twice, against the input's count and then against the
    // number of lines, and the case looks for the second. Further problems do not fail the test.
    std::string all;
    for (const std::string& p : r.problems) all += p + "\n";
    EXPECT_NE(all.find(c.problem), std::string::npos) << all;
  }
}

// Records without a provider are never fit to send, even where the
// settings the module stamped from are as blank as they are.
TEST_F(StagedCheckTest, RefusesAProviderWithoutFeinOrFtpId) {
  for (bool blank_fein : {true, false}) {
    const Field blank = blank_fein ? settings::kProviderFein : settings::kProviderFtpId;
    SettingsRecord settings = Settings();
    std::fill_n(settings.begin() + long(blank.offset), blank.width, ' ');
    // Blanks the same field here as in the settings, so the stamps agree with them and the
    // comparison alone would find nothing to report.
    const test::Provider provider{blank_fein ? "" : kFein, kSuffix, blank_fein ? kFtpId : "",
                                  kCode, kText1, kText2};
    Records staged;
    for (const std::string& r : kWhole) staged.push_back(test::Stamped(r, provider));
    StagedCheck r = Check(Join(kWhole), Join(staged), settings);
    EXPECT_FALSE(r.ok);
    ASSERT_FALSE(r.problems.empty());
    // The first problem is enough to look at, because the check tests the settings for blanks
    // before it walks the records.
    EXPECT_NE(r.problems[0].find("is blank: every record would be stamped without one"),
              std::string::npos)
        << r.problems[0];
  }
}

// A repair must pass the check and still be reported by its flag. With an inserted header the
// input's Trailer(3) has to become Trailer(4), both as the input's count plus one and as the
// number of lines. A generated trailer has no count to compare with in the input, so only the
// number of lines decides.
TEST_F(StagedCheckTest, NamesTheRepairsOfTheModule) {
  struct Repair {
    const char* name;
    Records input, staged;
    bool header, trailer;
  };
  Records data = {Data(1), Data(2)};
  // Also stands for the stamped header of an input that has one: Header() is blank outside its own
  // fields, so both come out the same.
  std::string inserted = Stamped(Header());
  const std::vector<Repair> repairs = {
      {"none", kWhole, StampAll(kWhole), false, false},
      {"header inserted", {Data(1), Data(2), Trailer(3)},
       {inserted, Stamped(Data(1)), Stamped(Data(2)), Stamped(Trailer(4))},
       true, false},
      {"trailer generated", {Header(), Data(1), Data(2)},
       {inserted, Stamped(Data(1)), Stamped(Data(2)), Stamped(Trailer(4))},
       false, true},
      {"both", data,
       {inserted, Stamped(Data(1)), Stamped(Data(2)), Stamped(Trailer(4))},
       true, true},
  };
  for (const Repair& c : repairs) {
    SCOPED_TRACE(c.name);
    StagedCheck r = Check(Join(c.input), Join(c.staged));
    EXPECT_TRUE(r.ok) << (r.problems.empty() ? "" : r.problems[0]);
    EXPECT_EQ(r.header_inserted, c.header);
    EXPECT_EQ(r.trailer_generated, c.trailer);
    EXPECT_EQ(r.records, c.staged.size());
    // 248 characters and CR LF make 250 bytes a line.
    EXPECT_EQ(r.size, 250 * c.staged.size());
  }
  // A generated trailer that is missing is named as such.
  StagedCheck r = Check(Join({Header(), Data(1)}), Join({inserted, Stamped(Data(1))}));
  EXPECT_FALSE(r.ok);
  // Both records match the input, so the first problem comes from the end of the walk, where
  // neither the input nor the staged file has given a trailer.
  EXPECT_NE(r.problems[0].find("no trailer"), std::string::npos) << r.problems[0];
}

// The digest of `message` fed whole, and fed in uneven pieces.
std::string DigestWhole(const std::string& message) {
  Sha256 sha;
  sha.Update(message.data(), message.size());
  std::string hex;
  Error error = sha.Finish(&hex);
  EXPECT_FALSE(error) << *error;
  return hex;
}

std::string DigestInPieces(const std::string& message) {
  Sha256 sha;
  // The position moves on by the old step before the next one is worked out; the other way round,
  // bytes would be skipped or fed twice. The pieces are 1, 14, 27, 40 bytes and so on up to 105,
  // then 105 % 97 + 13 = 21, so they fall on both sides of the 64-byte block. An empty message
  // gets no Update at all.
  for (size_t at = 0, step = 1; at < message.size(); at += step, step = step % 97 + 13) {
    sha.Update(message.data() + at, std::min(step, message.size() - at));
  }
  std::string hex;
  Error error = sha.Finish(&hex);
  EXPECT_FALSE(error) << *error;
  return hex;
}

TEST(Sha256Test, KnownAnswers) {
  struct Vector {
    std::string message;
    const char* digest;
  };
  // Padding takes at least 9 bytes, one marker and an 8-byte length. So 55 bytes just fill one
  // block of 64 and 56 need a second; likewise 119 fill two blocks and 120 need a third.
  const std::vector<Vector> vectors = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // Lengths about the end of a block, where the padding changes shape.
      {std::string(55, 'q'),
       "85528b5baff5639cb8e7daca79d085ac29ac0978e873ed7527158616b2b6c379"},
      {std::string(56, 'q'),
       "f8ce2f8d6990c639668fe404262f35ed72d8bb145ad6bae786af7284447386df"},
      {std::string(63, 'q'),
       "9b49777003a4143d8c3f4d3002eb631c6bda8b030a3ccc87f8a21d5f61c89e87"},
      {std::string(64, 'q'),
       "ee8e658590c9a5e119400a774415a01db104de1ee6e2c29ec69aa73ef46544d2"},
      {std::string(65, 'q'),
       "2b6c3f7f12b1b12fc5409626dc4e5302d8d37082cbeddea7755eac43aba039c8"},
      {std::string(119, 'q'),
       "c8bc8a6e9626586bb888ad131d44ed2bd37fc608e902904ade3c566c4208e6ca"},
      {std::string(120, 'q'),
       "77a2d49d72a11e41678c51f8f0cb67f5cb570f30370c3aeffe266a0d1ee43209"},
  };
  for (const Vector& v : vectors) {
    // Cuts the message to 20 characters to keep the million-byte one out of the trace; the size
    // tells the runs of 'q' apart.
    SCOPED_TRACE(v.message.substr(0, 20) + " (" + std::to_string(v.message.size()) +
                 " bytes)");
    EXPECT_EQ(DigestWhole(v.message), v.digest);
    EXPECT_EQ(DigestInPieces(v.message), v.digest);
  }
}

// A digest is taken once: a second one, or more data after it, is an
// error with its reason, never a digest of something else.
TEST(Sha256Test, UseAfterTheDigestIsRefused) {
  Sha256 twice;
  std::string hex;
  Error error = twice.Finish(&hex);
  ASSERT_FALSE(error) << *error;
  error = twice.Finish(&hex);
  ASSERT_TRUE(error);
  // The refused call clears the string, so the first digest cannot be taken for its result.
  EXPECT_EQ(hex, "");
  EXPECT_NE(error->find("taken already"), std::string::npos) << *error;

  Sha256 more;
  error = more.Finish(&hex);
  ASSERT_FALSE(error) << *error;
  // Update returns nothing, so its refusal shows only in the next Finish. That call keeps the
  // stored error instead of its own "taken already", which is why the text below is the one about
  // more data.
  more.Update("abc", 3);
  error = more.Finish(&hex);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("more data after the digest"), std::string::npos) << *error;
}

}  // namespace
}  // namespace vqrvfy::cli
