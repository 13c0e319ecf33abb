/*
 * Finds the data file and settles the folder and name the module will open it by. Locate fills the
 * InputFile from the real file; if those names fit, PrepareInput is done, otherwise
 * LinkUnderShortName replaces them with a symbolic link's. The path member names the real file
 * either way, and an empty Error means success.
 */
#include "cli/verify/input_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vqrvfy::cli {
namespace {

bool Fits(const std::string& folder, const std::string& name) {
  return !name.empty() && name.size() <= kMaxFileName &&
         folder.size() + name.size() <= kMaxFolderAndName;
}

// The file's full path with links resolved, its size, folder and name.
Error Locate(const std::string& given, const std::string& invoked_in,
             InputFile* input) {
  // The process may have entered the working folder by now, so a relative name is joined to the
  // folder the command was started in.
  std::string path = given[0] == '/' ? given : invoked_in + "/" + given;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    return "cannot read " + given + ": " + std::strerror(errno);
  }
  if (!S_ISREG(st.st_mode)) return given + " is not a regular file";
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) {
    return "cannot resolve " + given + ": " + std::strerror(errno);
  }
  input->path = resolved;
  input->size = uint64_t(st.st_size);
  // realpath gives an absolute path, so a slash is found: /a/b.dat splits into /a and b.dat, and
  // /b.dat into an empty folder and b.dat.
  size_t slash = input->path.rfind('/');
  input->folder = slash == 0 ? "" : input->path.substr(0, slash);
  input->name = input->path.substr(slash + 1);
  return std::nullopt;
}

// Too long for the fields: a link with a short name in the scratch folder
// stands for the file, never a cut name that could open another file.
Error LinkUnderShortName(const ScratchMaker& scratch, InputFile* input) {
  std::string scratch_dir;
  if (Error e = scratch(&scratch_dir)) return e;
  // The file's own name is kept when only its folder was too long; the next test drops it if it is
  // still too long beside the scratch folder.
  std::string name = input->name.size() <= kMaxFileName ? input->name
                                                        : "VQRINPUT.DAT";
  if (!Fits(scratch_dir, name)) name = "VQRINPUT.DAT";
  if (!Fits(scratch_dir, name)) {
    return "the file's folder and name (" + std::to_string(input->folder.size()) +
           " and " + std::to_string(input->name.size()) +
           " characters) do not fit the module's fields (a name of at most " +
           std::to_string(kMaxFileName) + ", folder and name together at most " +
           std::to_string(kMaxFolderAndName) +
           "), and neither does the scratch folder " + scratch_dir +
           "; set TMPDIR to a shorter folder";
  }
  std::string link = scratch_dir + "/" + name;
  // The target is absolute, so the link resolves from its new folder; symlink fails rather than
  // replace an existing name.
  if (::symlink(input->path.c_str(), link.c_str()) != 0) {
    return "cannot link " + link + ": " + std::strerror(errno);
  }
  // Changed only once the link exists; `linked` tells the caller to have it removed later.
  input->folder = scratch_dir;
  input->name = name;
  input->linked = true;
  return std::nullopt;
}

}  // namespace

Error PrepareInput(const std::string& given, const std::string& invoked_in,
                   const ScratchMaker& scratch, InputFile* input) {
  if (Error e = Locate(given, invoked_in, input)) return e;
  if (Fits(input->folder, input->name)) return std::nullopt;
  return LinkUnderShortName(scratch, input);
}

}  // namespace vqrvfy::cli
