/*
 * Turns one finished VerifyReport into output and changes nothing in it. PrintVerifyReport chooses
 * the form: with json set it prints the object VerifyReportJson builds and stops; otherwise it
 * prints the result and its meaning, the operator's messages, the diagnosis, the upload path, the
 * own check, the module's summary and log, and the notes, in that order. Both forms ask WholeCount
 * about each log entry, so they give the same count where the six digits fall short. Success
 * beyond the module's 'U' hangs on the ready flag, which the caller must have set before printing.
 */
#include "cli/verify/verify_report.h"

#include "layout/data_records.h"
#include "layout/digits.h"
#include "layout/field.h"
#include "cli/output/json_output.h"
#include "common/text/json.h"
#include "common/text/text.h"

namespace vqrvfy::cli {
namespace {

// The result code alone does not decide the words: 'U' needs ready as well, and ' ' is split by
// file type first, so result_file counts only for type '1'. A type '3' file reads "nothing
// verified: only file type 1 is, this is 3". The type character goes in raw; the caller makes it
// visible.
std::string Meaning(const VerifyReport& o) {
  switch (o.call.result) {
    case 'U':
      return o.ready ? "the upload file is ready"
                     : "the module staged the upload file, but the command's own check "
                       "of it failed: it is not ready, do not send it";
    case 'E': return "the run failed";
    case ' ':
      if (o.file_type != '1') {
        return std::string("nothing verified: only file type 1 is, this is ") +
               o.file_type;
      }
      return o.result_file ? "the result file is verified; nothing to upload"
                           : "nothing to upload";
    default: return "not a result code the module gives";
  }
}

constexpr char kNotSubmitted[] =
    "the module writes these lines as it reads each trailer; this run failed, "
    "so nothing was submitted";
constexpr char kCheckFailed[] =
    "the module writes these lines as it reads each trailer; the own check of "
    "the upload file failed, so nothing was submitted";

// The count of the summary line beside log entry i where the entry's six
// digits hold less than it ("999999" for 1,234,567); 0 otherwise.
uint64_t WholeCount(const CallOutcome& call, size_t i) {
  // Summary line i and log entry i are taken as a pair, by index alone. The log may be longer than
  // the summary, so i is checked against the summary; it must already be a valid index into the
  // log. Other digits than "999999" are taken as the exact count.
  if (i >= call.summary.size() || call.log[i].submitted != "999999") return 0;
  const std::string& line = call.summary[i];
  size_t end = line.find(" data records");
  if (end == std::string::npos) return 0;
  size_t begin = line.find('(');
  std::string digits;
  // Keeping only digits drops both padding and commas: from "( 1,234,567 data records" the loop
  // collects "1234567". Without a '(' it starts at the beginning of the line.
  for (size_t k = begin == std::string::npos ? 0 : begin + 1; k < end; ++k) {
    if (line[k] >= '0' && line[k] <= '9') digits += line[k];
  }
  uint64_t n = 0;
  // A true count of 999,999 also fills the field with nines, so only a larger number is returned.
  // Digits that do not parse give 0 too, and the entry then stands alone.
  return ParseDigits(digits, &n) && n > 999999 ? n : 0;
}

// With both flags set this gives "header inserted, trailer generated"; the comma is added only
// when something precedes it.
std::string Repairs(const StagedCheck& c) {
  std::string r;
  if (c.header_inserted) r = "header inserted";
  if (c.trailer_generated) r += std::string(r.empty() ? "" : ", ") + "trailer generated";
  return r.empty() ? "none" : r;
}

}  // namespace

Json VerifyReportJson(const VerifyReport& o) {
  Json j;
  j["result"] = JsonText(std::string(1, o.call.result));
  j["exit_status"] = o.exit_status;
  j["file"] = JsonText(o.file);
  j["kind"] = o.result_file ? "result" : "transfer";
  j["file_type"] = JsonText(std::string(1, o.file_type));
  j["working_folder"] = JsonText(o.work_dir);
  j["server"] = JsonTextOrNull(o.server);
  j["login_tls"] = o.login_tls;
  j["password_in_clear"] = o.password_in_clear;
  j["upload_file"] = JsonTextOrNull(o.upload_path);
  j["summary"] = JsonTexts(o.call.summary);
  // The summary says "submitted" even on a run that failed: only a result
  // file counted whole, or a transfer file that is ready, bears it out.
  j["ready"] = o.ready;
  // All three outcomes meet here: 'E' with summary lines gives false, 'U' gives true only when
  // ready, and ' ' needs no more than a summary line.
  j["submitted"] = !o.call.summary.empty() && (o.call.result == ' ' || o.ready);
  // Set before the loop so that a run without log entries still carries a list.
  j["log"] = Json::array();
  for (size_t i = 0; i < o.call.log.size(); ++i) {
    const LogEntry& e = o.call.log[i];
    Json entry;
    entry["date"] = JsonText(e.date);
    entry["submitted"] = JsonText(e.submitted);
    // The key is present only when the count outgrew its field; a reader falls back on "submitted"
    // when it is missing.
    if (uint64_t whole = WholeCount(o.call, i)) entry["data_records"] = whole;
    j["log"].push_back(entry);
  }
  j["errors"] = JsonTexts(o.messages);
  j["diagnosis"] = o.diagnosis.json;
  // Null tells a check that never ran from one that ran and failed, which is an object with "ok"
  // false.
  if (o.checked) {
    const StagedCheck& c = o.check;
    Json check;
    check["ok"] = c.ok;
    check["records"] = c.records;
    check["size"] = c.size;
    check["sha256"] = c.sha256;
    check["header_inserted"] = c.header_inserted;
    check["trailer_generated"] = c.trailer_generated;
    check["trailer_count"] = JsonText(c.trailer_count);
    check["problems"] = JsonTexts(c.problems);
    j["staged_check"] = check;
  } else {
    j["staged_check"] = nullptr;
  }
  j["notes"] = JsonTexts(o.notes);
  return j;
}

namespace {

// Names, messages and the staged file's bytes come from outside: control
// characters in them are shown as escapes.
std::string V(const std::string& text) { return Visible(text); }

void PrintCheck(const StagedCheck& c, std::FILE* out) {
  std::fprintf(out, "  %s records, %s bytes\n", GroupedNumber(c.records).c_str(),
               GroupedNumber(c.size).c_str());
  std::fprintf(out, "  SHA-256 %s\n", c.sha256.c_str());
  std::fprintf(out, "  Repairs by the module: %s\n", Repairs(c).c_str());
  if (c.ok) {
    std::fprintf(out,
                 "  Own check: passed (every line %zu characters and CR LF, "
                 "trailer count %s for %s records, provider fields stamped)\n",
                 transfer_record::kLength, V(c.trailer_count).c_str(),
                 GroupedNumber(c.records).c_str());
    // Leaves before the failure heading, so problems are listed only for a check that did not
    // pass.
    return;
  }
  std::fprintf(out, "  Own check: FAILED - do not send this file\n");
  for (const std::string& p : c.problems) std::fprintf(out, "    %s\n", V(p).c_str());
}

// What the module reported back: its summary lines and submission log,
// each with what it cannot say itself.
void PrintReport(const CallOutcome& call, bool ready, std::FILE* out) {
  if (!call.summary.empty()) {
    std::fprintf(out, "Summary:\n");
    for (const std::string& s : call.summary) std::fprintf(out, "  %s\n", V(s).c_str());
    // The two remarks exclude each other by result code, and both sit inside the summary test
    // because they correct those lines only.
    if (call.result == 'E') std::fprintf(out, "  (%s)\n", kNotSubmitted);
    if (call.result == 'U' && !ready) std::fprintf(out, "  (%s)\n", kCheckFailed);
  }
  if (!call.log.empty()) {
    std::fprintf(out, "Submission log:\n");
    for (size_t i = 0; i < call.log.size(); ++i) {
      const LogEntry& e = call.log[i];
      std::fprintf(out, "  %s  %s data records", V(e.date).c_str(), V(e.submitted).c_str());
      uint64_t whole = WholeCount(call, i);
      if (whole != 0) {
        std::fprintf(out, "  (%s: the six-digit field holds no more)",
                     GroupedNumber(whole).c_str());
      }
      std::fprintf(out, "\n");
    }
  }
}

}  // namespace

void PrintVerifyReport(const VerifyReport& o, bool json, std::FILE* out) {
  if (json) {
    // The boxed flag plays no part here: "errors" carries the messages even when the operator has
    // already seen them.
    std::fprintf(out, "%s\n", JsonOutputLine(VerifyReportJson(o)).c_str());
    return;
  }
  std::fprintf(out, "Result: '%s' - %s\n", V(std::string(1, o.call.result)).c_str(),
               V(Meaning(o)).c_str());
  // A message the operator has just read in a box is not repeated below it.
  for (const std::string& m : o.messages) {
    if (o.messages_boxed) {
      std::fprintf(out, "Error shown to the operator: in the box above\n");
      continue;
    }
    std::fprintf(out, "Error shown to the operator:\n");
    // Split before V is applied: V would turn the line breaks inside a message into escapes and
    // run it together on one line.
    for (const std::string& line : SplitLines(m)) {
      std::fprintf(out, "  %s\n", V(line).c_str());
    }
  }
  if (!o.diagnosis.lines.empty()) {
    std::fprintf(out, "Why:\n");
    for (const std::string& l : o.diagnosis.lines) std::fprintf(out, "  %s\n", V(l).c_str());
  }
  if (!o.upload_path.empty()) {
    std::fprintf(out, "Upload file: %s\n", V(o.upload_path).c_str());
  }
  // Without this test a file that was never checked would be printed with a verdict.
  if (o.checked) PrintCheck(o.check, out);
  PrintReport(o.call, o.ready, out);
  for (const std::string& n : o.notes) std::fprintf(out, "Note: %s\n", V(n).c_str());
}

}  // namespace vqrvfy::cli
