#include "tools/settings_command.h"

#include <sys/stat.h>

#include <cstdio>

#include "layout/field.h"
#include "settings/settings.h"
#include "tools/json.h"
#include "tools/regular_file.h"
#include "tools/report.h"
#include "tools/settings_fields.h"
#include "tools/text.h"
#include "tools/work_dir.h"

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

// Reads the file whole; it must be exactly one record. A folder, FIFO,
// device or link loop in its place is refused, never waited on or read.
int Load(const std::string& path, bool json, SettingsRecord* r) {
  std::string bytes;
  uint64_t size = 0;
  bool missing = false;
  if (Error e = ReadRegularFile(path, settings::kSize, &bytes, &missing, &size)) {
    if (!missing) return ReportError(kExitFailed, *e, json);
    return ReportError(kExitFailed,
                       "there is no " + path +
                           " (make one with 'vqrvfy settings init')",
                       json);
  }
  if (bytes.size() != settings::kSize) {
    return ReportError(kExitFailed,
                       path + " is " + std::to_string(size) +
                           " bytes long; a settings file is one record of " +
                           std::to_string(settings::kSize) + " bytes",
                       json);
  }
  std::copy(bytes.begin(), bytes.end(), r->begin());
  return kExitOk;
}

int Save(const std::string& path, const SettingsRecord& r) {
  FileStatus shared;
  FileStatus s = WriteSettings(Platform::Default(), &shared, r);
  if (!s.ok()) {
    return ReportError(kExitFailed,
                       "cannot write " + path + " (file status " +
                           std::string(s.text()) + ")",
                       false);
  }
  return kExitOk;
}

void Show(const std::string& path, const SettingsRecord& r, bool json) {
  if (json) {
    Json j;
    j["file"] = JsonText(path);
    for (const SettingsField& f : kSettingsFields) {
      j[std::string(f.name)] = JsonText(ValueOf(r, f));
    }
    PrintJson(j);
    return;
  }
  // Values are whatever the file holds: control characters are shown as
  // escapes, never sent to the terminal.
  std::printf("Settings file: %s\n", Visible(path).c_str());
  for (const SettingsField& f : kSettingsFields) {
    std::string name(f.name);
    name.resize(15, ' ');
    std::printf("  %s %-42s (%s)\n", name.c_str(),
                ("'" + Visible(ValueOf(r, f)) + "'").c_str(),
                std::string(f.about).c_str());
  }
}

// A new record for `settings init`: blank, file type 1 described. An
// existing file is replaced only with --force, and only when it is a
// settings file (or a link to one). 0 or an exit status.
int NewRecord(const std::string& path, bool force, bool json, SettingsRecord* record) {
  struct stat st;
  if (::lstat(settings::kFileName, &st) == 0) {
    if (!force) {
      return ReportError(kExitFailed,
                         path + " exists already; 'settings set' edits it, "
                                "'settings init --force' replaces it",
                         json);
    }
    if (Error e = NotRegularFile(path)) {
      return ReportError(kExitFailed, *e + "; it is not replaced", json);
    }
  }
  record->fill(' ');
  std::copy(kDefaultFileType1, kDefaultFileType1 + sizeof kDefaultFileType1 - 1,
            record->begin());
  return kExitOk;
}

}  // namespace

int RunSettings(const CommandLine& cl) {
  const SettingsOptions& o = cl.settings;
  std::string invoked_in, work_dir;
  if (Error e = EnterWorkDir(cl.directory, &invoked_in, &work_dir)) {
    return ReportError(kExitFailed, *e, cl.json);
  }
  const std::string path = work_dir + "/" + settings::kFileName;
  if (Error e = CheckValues(o)) return ReportError(kExitUsage, *e, cl.json);

  // Edits wait for no run: one that holds the folder refuses them.
  if (o.action != "show") {
    if (Error e = HoldWorkDir(work_dir)) return ReportError(kExitFailed, *e, cl.json);
  }
  SettingsRecord record;
  int status = o.action == "init" ? NewRecord(path, o.force, cl.json, &record)
                              : Load(path, cl.json, &record);
  if (status != kExitOk) return status;
  if (o.action == "show") {
    Show(path, record, cl.json);
    return kExitOk;
  }
  Apply(o, &record);
  status = Save(path, record);
  if (status != kExitOk) return status;
  Show(path, record, false);
  return kExitOk;
}

}  // namespace vqrvfy::cli
