// A transfer run removes and replaces files in its folder: the upload file,
// the FEIN table, the settings file and the temporaries a killed run left.
// A data file that is one of them (whatever name it is given by) would be
// lost before it is read, or read while it is rewritten: it is refused
// before start-up removes anything.
#include <cstring>
#include <string>
#include <vector>

#include "display/messages.h"
#include "recfile/replacement.h"
#include "run/run.h"
#include "settings/settings.h"

namespace vqrvfy {
namespace {

// A file of the run's and how it is reached: the settings file is rewritten
// at the end of an operator's link, the others replace the name itself.
struct RunFile {
  std::string path;
  bool follow_link;
};

}  // namespace

Outcome Run::RefuseRunFileAsData() {
  Platform* p = services_.platform;
  char field[kPathFieldWidth];
  BuildDataFilePath(p, host_, field);
  // A cut or missing name fails at its open, with the usual message.
  if (std::memchr(field, '\0', sizeof field) == nullptr) return std::nullopt;
  const std::string data_path(field);
  FileInfo data;
  if (!p->Inspect(data_path, true, &data).ok() || data.identity.empty()) return std::nullopt;

  const std::string upload_folder(TextOf(state_.upload_folder));
  const std::string sep(1, p->PathSeparator());
  std::vector<RunFile> files = {{upload_folder + sep + kUploadFileName, false},
                                {std::string(TextOf(state_.fein_table_name)), false},
                                {settings::kFileName, true}};
  for (std::string& t : LeftoverTemporaries(p, "", {settings::kFileName, kFeinTableFileName})) {
    files.push_back({std::move(t), false});
  }
  for (std::string& t : LeftoverTemporaries(p, upload_folder, {kUploadFileName})) {
    files.push_back({std::move(t), false});
  }
  for (const RunFile& f : files) {
    FileInfo info;
    if (p->Inspect(f.path, f.follow_link, &info).ok() && info.identity == data.identity) {
      return message::DataFileIsRunFile(data_path, f.path);
    }
  }
  return std::nullopt;
}

}  // namespace vqrvfy
