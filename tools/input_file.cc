/*
 * Turns the file name given by the operator into a folder and name that fit the module's fields.
 * Locate resolves the name to a real regular file and splits its path; if the parts fit, they are
 * used as they are. Otherwise LinkUnderShortName puts a symbolic link in the scratch folder and
 * replaces folder and name with the link's, while path and size still describe the real file.
 */
#include "tools/input_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "tools/command_line.h"

namespace vqrvfy::cli {
namespace {

// Two limits apply: the name alone, and folder plus name without the slash between them.
bool Fits(const std::string& folder, const std::string& name) {
  return !name.empty() && name.size() <= kMaxFileName &&
         folder.size() + name.size() <= kMaxFolderAndName;
}

// The file's full path with links resolved, its size, folder and name.
// 0 or an exit status.
int Locate(const std::string& given, const std::string& invoked_in,
           InputFile* input, std::string* error) {
  // A relative name counts from invoked_in, whatever the process's current folder is by now.
  std::string path = given[0] == '/' ? given : invoked_in + "/" + given;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    *error = "cannot read " + given + ": " + std::strerror(errno);
    return kExitFailed;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = given + " is not a regular file";
    return kExitFailed;
  }
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) {
    *error = "cannot resolve " + given + ": " + std::strerror(errno);
    return kExitFailed;
  }
  input->path = resolved;
  input->size = uint64_t(st.st_size);
  size_t slash = input->path.rfind('/');
  // For "/data/a.bin" the last slash is at 5, giving "/data" and "a.bin". A file in the root gets
  // an empty folder, so that folder, slash and name still join to "/a.bin".
  input->folder = slash == 0 ? "" : input->path.substr(0, slash);
  input->name = input->path.substr(slash + 1);
  return kExitOk;
}

// Too long for the fields: a link with a short name in the scratch folder
// stands for the file, never a cut name that could open another file.
int LinkUnderShortName(const ScratchMaker& scratch, InputFile* input,
                       std::string* error) {
  std::string scratch_dir = scratch(error);
  if (scratch_dir.empty()) return kExitFailed;
  std::string name = input->name.size() <= kMaxFileName ? input->name
                                                        : "VQRINPUT.DAT";
  // The file's own name is kept where possible; the fixed name is the second try when the scratch
  // folder leaves too little room for it.
  if (!Fits(scratch_dir, name)) name = "VQRINPUT.DAT";
  if (!Fits(scratch_dir, name)) {
    *error = "the file's folder and name (" +
             std::to_string(input->folder.size()) + " and " +
             std::to_string(input->name.size()) +
             " characters) do not fit the module's fields (a name of at most " +
             std::to_string(kMaxFileName) + ", folder and name together at most " +
             std::to_string(kMaxFolderAndName) +
             "), and neither does the scratch folder " + scratch_dir +
             "; set TMPDIR to a shorter folder";
    return kExitFailed;
  }
  std::string link = scratch_dir + "/" + name;
  // symlink does not replace an existing entry, so a name already taken in the scratch folder ends
  // here as an error.
  if (::symlink(input->path.c_str(), link.c_str()) != 0) {
    *error = "cannot link " + link + ": " + std::strerror(errno);
    return kExitFailed;
  }
  input->folder = scratch_dir;
  input->name = name;
  input->linked = true;
  return kExitOk;
}

}  // namespace

int PrepareInput(const std::string& given, const std::string& invoked_in,
                 const ScratchMaker& scratch, InputFile* input,
                 std::string* error) {
  int status = Locate(given, invoked_in, input, error);
  if (status != kExitOk) return status;
  // The scratch folder is asked for only past this point, so a file that fits needs none.
  if (Fits(input->folder, input->name)) return kExitOk;
  return LinkUnderShortName(scratch, input, error);
}

}  // namespace vqrvfy::cli
