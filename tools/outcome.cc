/*
 * Reports a finished Outcome on a given stream, either as one JSON object or as lines of text.
 * PrintOutcome is the way in and picks the form; the helpers word or encode single parts of it.
 * Both forms only read the Outcome, and both give the details of the staged check just when its
 * checked flag is set.
 */
#include "tools/outcome.h"

#include "display/dialogs.h"
#include "display/panels.h"
#include "tools/json.h"

namespace vqrvfy::cli {
namespace {

// The file type is tested before result_file, so with result ' ' a result file of type '2' reads
// as nothing verified, not as a verified result file. A code other than 'U', 'E' or ' ' still gets
// a sentence, so the caller can print whatever it holds.
std::string Meaning(const Outcome& o) {
  switch (o.call.result) {
    case 'U': return "the upload file is ready";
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

// With both flags set the text is "header inserted, trailer generated"; with neither it is "none",
// so the report line is not left blank.
std::string Repairs(const StagedCheck& c) {
  std::string r;
  if (c.header_inserted) r = "header inserted";
  if (c.trailer_generated) r += std::string(r.empty() ? "" : ", ") + "trailer generated";
  return r.empty() ? "none" : r;
}

// The comma goes before each item but the first, so no items give "[]" and two give one comma
// between them.
std::string JsonArray(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    out += (i ? "," : "") + JsonString(items[i]);
  }
  return out + "]";
}

// The top-level keys are the same in every case: an empty server or upload path, or a check that
// was not made, becomes null instead of being left out, so a reader of the JSON can count on each
// key.
void PrintJson(const Outcome& o, std::FILE* out) {
  JsonObject j;
  // A blank result code is written as a string of one space, not as null.
  j.Add("result", std::string(1, o.call.result))
      .AddNumber("exit_status", uint64_t(o.exit_status))
      .Add("file", o.file)
      .Add("kind", o.result_file ? "result" : "transfer")
      .Add("file_type", std::string(1, o.file_type))
      .Add("working_folder", o.work_dir);
  if (o.server.empty()) j.AddNull("server");
  else j.Add("server", o.server);
  if (o.upload_path.empty()) j.AddNull("upload_file");
  else j.Add("upload_file", o.upload_path);
  j.AddRaw("summary", JsonArray(o.call.summary));
  std::string log = "[";
  for (size_t i = 0; i < o.call.log.size(); ++i) {
    log += (i ? "," : "") + JsonObject()
                                .Add("date", o.call.log[i].date)
                                .Add("submitted", o.call.log[i].submitted)
                                .str();
  }
  j.AddRaw("log", log + "]");
  j.AddRaw("errors", JsonArray(o.messages));
  if (o.checked) {
    const StagedCheck& c = o.check;
    j.AddRaw("staged_check", JsonObject()
                                 .AddBool("ok", c.ok)
                                 .AddNumber("records", c.records)
                                 .AddNumber("size", c.size)
                                 .Add("sha256", c.sha256)
                                 .AddBool("header_inserted", c.header_inserted)
                                 .AddBool("trailer_generated", c.trailer_generated)
                                 .Add("trailer_count", c.trailer_count)
                                 .AddRaw("problems", JsonArray(c.problems))
                                 .str());
  } else {
    j.AddNull("staged_check");
  }
  j.AddRaw("notes", JsonArray(o.notes));
  std::fprintf(out, "%s\n", j.str().c_str());
}

}  // namespace

void PrintOutcome(const Outcome& o, bool json, std::FILE* out) {
  if (json) {
    PrintJson(o, out);
    return;
  }
  std::fprintf(out, "Result: '%c' - %s\n", o.call.result, Meaning(o).c_str());
  for (const std::string& m : o.messages) {
    std::fprintf(out, "Error shown to the operator:\n");
    for (const std::string& line : SplitLines(m)) {
      std::fprintf(out, "  %s\n", line.c_str());
    }
  }
  // Unlike the JSON form, the text leaves out a part that has nothing to show.
  if (!o.upload_path.empty()) {
    std::fprintf(out, "Upload file: %s\n", o.upload_path.c_str());
  }
  if (o.checked) {
    const StagedCheck& c = o.check;
    std::fprintf(out, "  %s records, %s bytes\n", GroupedNumber(c.records).c_str(),
                 GroupedNumber(c.size).c_str());
    std::fprintf(out, "  SHA-256 %s\n", c.sha256.c_str());
    std::fprintf(out, "  Repairs by the module: %s\n", Repairs(c).c_str());
    // Here the problems are listed only when the check failed; the JSON form gives the list
    // whatever ok says.
    if (c.ok) {
      std::fprintf(out,
                   "  Own check: passed (every line 248 characters and CR LF, "
                   "trailer count %s for %s records, provider fields stamped)\n",
                   c.trailer_count.c_str(), GroupedNumber(c.records).c_str());
    } else {
      std::fprintf(out, "  Own check: FAILED - do not send this file\n");
      for (const std::string& p : c.problems) std::fprintf(out, "    %s\n", p.c_str());
    }
  }
  if (!o.call.summary.empty()) {
    std::fprintf(out, "Summary:\n");
    for (const std::string& s : o.call.summary) std::fprintf(out, "  %s\n", s.c_str());
  }
  if (!o.call.log.empty()) {
    std::fprintf(out, "Submission log:\n");
    for (const LogEntry& e : o.call.log) {
      std::fprintf(out, "  %s  %s data records\n", e.date.c_str(),
                   e.submitted.c_str());
    }
  }
  for (const std::string& n : o.notes) std::fprintf(out, "Note: %s\n", n.c_str());
}

}  // namespace vqrvfy::cli
