// What `vqrvfy verify` prints beside the module's summary and log where they
// cannot hold the truth.
#include "cli/verify/verify_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vqrvfy::cli {
namespace {

// Builds small reports by hand, prints them through PrintVerifyReport and searches the result for
// the words that correct the module's own lines. Printed captures the output in a temporary file,
// which it rewinds and reads back; c is an int so that a 0xFF byte is not taken for EOF.
// WithTrailers fills only the result, summary and log, so each test sets ready or checked itself
// where it needs them.
std::string Printed(const VerifyReport& o, bool json) {
  std::FILE* f = std::tmpfile();
  PrintVerifyReport(o, json, f);
  std::rewind(f);
  std::string out;
  for (int c; (c = std::fgetc(f)) != EOF;) out += char(c);
  std::fclose(f);
  return out;
}

// counts[i] and logged[i] describe the same trailer, since the report pairs them by index. Counts
// come padded, as in "(        12 data records", so the padding is exercised too.
VerifyReport WithTrailers(char result, const std::vector<std::string>& counts,
                          const std::vector<std::string>& logged) {
  VerifyReport o;
  o.call.result = result;
  for (const std::string& c : counts) {
    o.call.summary.push_back("  (" + c + " data records submitted to QDA on 12/14/2026)");
  }
  for (const std::string& l : logged) o.call.log.push_back({"12/14/2026", l});
  return o;
}

TEST(VerifyReportNotes, ALogEntryThatCannotHoldTheCountSaysTheWholeCount) {
  VerifyReport o = WithTrailers('U', {" 1,234,567", "   999,999", "        12"},
                                {"999999", "999999", "000012"});
  // ready starts out false, and the "submitted":true expected at the end depends on it for a 'U'.
  o.ready = true;
  const std::string text = Printed(o, false);
  EXPECT_NE(text.find("12/14/2026  999999 data records  (1,234,567: the six-digit "
                      "field holds no more)\n"),
            std::string::npos)
      << text;
  // 999,999 itself fits, and 12 is whole: nothing beside them.
  EXPECT_NE(text.find("12/14/2026  999999 data records\n"), std::string::npos);
  // The newline directly after "data records" is what proves that no count was added to the entry.
  EXPECT_NE(text.find("12/14/2026  000012 data records\n"), std::string::npos);
  const std::string json = Printed(o, true);
  // The match needs "data_records" to follow "submitted" at once, so it also holds the order of
  // the keys.
  EXPECT_NE(json.find("\"submitted\":\"999999\",\"data_records\":1234567"),
            std::string::npos)
      << json;
  // Only the report's own flag can match: the log entries' "submitted" values are quoted strings.
  EXPECT_NE(json.find("\"submitted\":true"), std::string::npos);
}

TEST(VerifyReportNotes, AFailedRunSubmittedNothing) {
  VerifyReport o = WithTrailers('E', {"        12"}, {"000012"});
  EXPECT_NE(Printed(o, false).find("this run failed, so nothing was submitted"),
            std::string::npos);
  EXPECT_NE(Printed(o, true).find("\"submitted\":false"), std::string::npos);
  // Without summary lines there is nothing to correct.
  EXPECT_EQ(Printed(WithTrailers('E', {}, {}), false).find("nothing was submitted"),
            std::string::npos);
}

// 'U' is the module's word; ready needs the command's own check as well.
TEST(VerifyReportNotes, AUWhoseOwnCheckFailedIsNeitherReadyNorSubmitted) {
  VerifyReport o = WithTrailers('U', {"        12"}, {"000012"});
  // Makes the text include the failed check's section, so its wording is searched as well.
  o.checked = true;
  o.check.ok = false;
  const std::string text = Printed(o, false);
  std::string unsaid = text;
  // Each pass removes one "not ready" (9 characters) until none is left; a "ready" that survives
  // would be a claim of success.
  for (size_t at; (at = unsaid.find("not ready")) != std::string::npos;) unsaid.erase(at, 9);
  EXPECT_EQ(unsaid.find("ready"), std::string::npos) << text;
  EXPECT_NE(text.find("the own check of the upload file failed, so nothing was submitted"),
            std::string::npos)
      << text;
  const std::string json = Printed(o, true);
  EXPECT_NE(json.find("\"submitted\":false"), std::string::npos) << json;
  EXPECT_NE(json.find("\"ready\":false"), std::string::npos) << json;
}

}  // namespace
}  // namespace vqrvfy::cli
