#include "cli/settings/settings_command.h"

#include <sys/stat.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "layout/field.h"
#include "settings/settings_file.h"
#include "cli/settings/ftp_id_case.h"
#include "common/text/json.h"
#include "cli/files/regular_file.h"
#include "cli/output/json_output.h"
#include "cli/output/report.h"
#include "cli/settings/settings_fields.h"
#include "cli/settings/settings_link.h"
#include "common/text/text.h"
#include "cli/files/work_dir.h"

namespace vqrvfy::cli {
namespace {

// What a new settings file says for file type 1, the only type verified.
constexpr char kDefaultFileType1[] = "VQR Transfer";

std::string ValueOf(const SettingsRecord& r, const SettingsField& f) {
  return std::string(TrimRight({r.data() + f.field.offset, f.field.width}));
}

}  // namespace

// Every value is checked before anything is written: a refusal leaves the
// file as it was.
Error CheckValues(const SettingsOptions& o) {
  for (const auto& [name, value] : o.fields) {
    const SettingsField* f = FindSettingsField(name);
    if (value.size() > f->field.width) {
      return "--" + name + " is " + std::to_string(value.size()) +
             " characters long; the field holds " + std::to_string(f->field.width);
    }
    for (unsigned char c : value) {
      if (c < 0x20 || c > 0x7E) {
        return "--" + name +
               " may hold printable ASCII characters only: the upload file "
               "has one byte per character and a line break would split its "
               "records";
      }
    }
  }
  return std::nullopt;
}

void Apply(const SettingsOptions& o, SettingsRecord* r) {
  for (const auto& [name, value] : o.fields) {
    const Field f = FindSettingsField(name)->field;
    char* at = r->data() + f.offset;
    std::fill(at, at + f.width, ' ');
    std::copy(value.begin(), value.end(), at);
  }
}

namespace {

// What the command says beside the fields: a link at FTPQDA.CFG, what was
// done with it, and notes on the values.
struct Said {
  std::string path;
  LinkAtName link;
  std::string link_action;  // "read", "refused", "replaced", "target_rewritten"
  std::vector<std::string> notes;
  bool json = false;
};

std::string LeadsTo(const LinkAtName& link) {
  return "a link to " + link.target + (link.dangling ? ", which does not exist" : "");
}

Json SaidJson(const Said& said, std::string_view action) {
  Json more;
  more["link"] = LinkJson(said.link, action);
  return more;
}

// The reason, and where a link at the name leads: for a reason that does
// not name the link itself.
std::string WithLink(const std::string& reason, const Said& said) {
  if (!said.link.is_link) return reason;
  return reason + " (" + settings::kFileName + " is " + LeadsTo(said.link) + ")";
}

// Ends the command with `reason`; with --json the error object carries a
// link at the name.
int Refuse(const std::string& reason, const Said& said) {
  if (!said.link.is_link) return ReportError(kExitFailed, reason, said.json);
  return ReportError(kExitFailed, reason, said.json, SaidJson(said, "refused"));
}

// Reads the file whole; it must be exactly one record. A folder, FIFO,
// device or link loop in its place is refused, never waited on or read,
// and so is a link that leads to no file: there is nothing to edit, and
// the module's own rewrite does not write through it either.
Error Load(const Said& said, bool edit, SettingsRecord* r) {
  const std::string& path = said.path;
  if (said.link.dangling) {
    return path + " is " + LeadsTo(said.link) +
           (edit ? ": nothing is edited, and no file is made there"
                 : ": there are no settings to show, and the module "
                   "runs with blank settings") +
           " ('vqrvfy settings init --force' replaces the link with "
           "a new file)";
  }
  std::string bytes;
  uint64_t size = 0;
  bool missing = false;
  if (Error e = ReadRegularFile(path, settings::kSize, &bytes, &missing, &size)) {
    if (!missing) return WithLink(*e, said);
    return WithLink("there is no " + path + " (make one with 'vqrvfy settings init')",
                    said);
  }
  if (bytes.size() != settings::kSize) {
    return WithLink(path + " is " + std::to_string(size) +
                        " bytes long; a settings file is one record of " +
                        std::to_string(settings::kSize) + " bytes",
                    said);
  }
  std::copy(bytes.begin(), bytes.end(), r->begin());
  return std::nullopt;
}

Error Save(const Said& said, const SettingsRecord& r, AtLink at_link) {
  if (Error e = WriteSettingsFile(r, at_link)) {
    return WithLink("cannot write " + said.path + ": " + *e, said);
  }
  return std::nullopt;
}

void Show(const Said& said, const SettingsRecord& r) {
  if (said.json) {
    Json j;
    j["file"] = JsonText(said.path);
    for (const SettingsField& f : kSettingsFields) {
      j[std::string(f.name)] = JsonText(ValueOf(r, f));
    }
    j["link"] = LinkJson(said.link, said.link_action);
    Json notes = Json::array();
    for (const std::string& n : said.notes) notes.push_back(JsonText(n));
    j["notes"] = notes;
    PrintJson(j);
    return;
  }
  // Values are whatever the file holds: control characters are shown as
  // escapes, never sent to the terminal.
  std::string file = said.path;
  if (said.link.is_link && said.link_action == "read") file += ", " + LeadsTo(said.link);
  std::printf("Settings file: %s\n", Visible(file).c_str());
  for (const SettingsField& f : kSettingsFields) {
    std::string name(f.name);
    name.resize(15, ' ');
    std::printf("  %s %-42s (%s)\n", name.c_str(),
                ("'" + Visible(ValueOf(r, f)) + "'").c_str(),
                std::string(f.about).c_str());
  }
  for (const std::string& n : said.notes) std::printf("Note: %s\n", Visible(n).c_str());
}

// A new record for `settings init`: blank, file type 1 described. An
// existing name is replaced only with --force: a settings file, or a link,
// which is replaced itself (never followed) when it leads to a regular file
// or to none. A folder, FIFO or device there, or a link to one, is left.
Error NewRecord(bool force, const Said& said, SettingsRecord* record) {
  const std::string& path = said.path;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    if (!force && said.link.is_link) {
      return path + " exists already: it is " + LeadsTo(said.link) + "; " +
             (said.link.dangling ? "" : "'settings set' edits " + said.link.target + ", ") +
             "'settings init --force' replaces the link with a new file";
    }
    if (!force) {
      return WithLink(path + " exists already; 'settings set' edits it, "
                             "'settings init --force' replaces it",
                      said);
    }
    if (!said.link.dangling) {
      if (Error e = NotRegularFile(path)) return WithLink(*e + "; it is not replaced", said);
    }
  }
  record->fill(' ');
  std::copy(kDefaultFileType1, kDefaultFileType1 + sizeof kDefaultFileType1 - 1,
            record->begin());
  return std::nullopt;
}

// What the edit did with a link at the name, for the output.
void TellLink(const std::string& action, Said* said) {
  if (!said->link.is_link) return;
  said->link_action = action;
  const std::string& target = said->link.target;
  if (action == "replaced") {
    std::string left = said->link.dangling ? "nothing is made at " + target
                                           : target + " is left as it was";
    said->notes.push_back(std::string(settings::kFileName) + " was " +
                          LeadsTo(said->link) + "; it is replaced by a new file, and " +
                          left);
  } else if (action == "target_rewritten") {
    said->notes.push_back(std::string(settings::kFileName) + " is a link: " + target +
                          " was rewritten, the link kept");
  }
}

}  // namespace

int RunSettings(const CommandLine& cl) {
  const SettingsOptions& o = cl.settings;
  std::string invoked_in, work_dir;
  if (Error e = EnterWorkDir(cl.directory, &invoked_in, &work_dir)) {
    return ReportError(kExitFailed, *e, cl.json);
  }
  Said said;
  said.path = work_dir + "/" + settings::kFileName;
  said.json = cl.json;
  if (Error e = CheckValues(o)) return ReportError(kExitUsage, *e, cl.json);

  // Edits wait for no run: one that holds the folder refuses them.
  if (o.action != "show") {
    if (Error e = HoldWorkDir(work_dir)) return ReportError(kExitFailed, *e, cl.json);
  }
  said.link = LookAtLink(said.path);
  const bool init = o.action == "init";
  SettingsRecord record;
  Error refused = init ? NewRecord(o.force, said, &record)
                       : Load(said, o.action == "set", &record);
  if (refused) return Refuse(*refused, said);
  if (o.action == "show") {
    said.link_action = "read";
  } else {
    Apply(o, &record);
    // A new file replaces whatever name is there, never writing through
    // it; an edit keeps the operator's link, as the module's rewrite does.
    if (Error e = Save(said, record, init ? AtLink::kReplaceIt : AtLink::kRewriteItsTarget)) {
      return Refuse(*e, said);
    }
    TellLink(init ? "replaced" : "target_rewritten", &said);
  }
  if (auto note = FtpIdCaseNote(record, /*in_table=*/false)) said.notes.push_back(*note);
  Show(said, record);
  return kExitOk;
}

}  // namespace vqrvfy::cli
