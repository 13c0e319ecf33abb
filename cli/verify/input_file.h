// The data file as the module is told of it: a folder and a name that fit
// TransferControl's fields, and the size in its 8 digits.
#ifndef VQRVFY_CLI_VERIFY_INPUT_FILE_H_
#define VQRVFY_CLI_VERIFY_INPUT_FILE_H_

#include <cstdint>
#include <functional>
#include <string>

#include "layout/digits.h"
#include "layout/paths.h"
#include "platform/error.h"

namespace vqrvfy::cli {

// Folder + separator + FileName + NUL must fit the module's path field.
constexpr size_t kMaxFileName = kMaxFileNameLength;
constexpr size_t kMaxFolderAndName = kMaxFolderAndNameLength;
// FileSize holds 8 digits.
constexpr uint64_t kMaxFileSize = MaxOfDigits(tc::kFileSize.width);

struct InputFile {
  std::string path;    // where the command found it (absolute)
  std::string folder;  // passed in Folder
  std::string name;    // passed in FileName
  uint64_t size = 0;   // the real size
  bool linked = false; // passed as a link under a short name
};

// Makes (once) and names a private scratch folder in *folder; the reason
// when it cannot.
using ScratchMaker = std::function<Error(std::string* folder)>;

// Finds the file `given` (relative to `invoked_in`) and the folder and name
// to pass. When its own do not fit the fields, a link to it is made in the
// scratch folder, which is asked for only then. The reason when the file
// cannot be had or passed.
Error PrepareInput(const std::string& given, const std::string& invoked_in,
                   const ScratchMaker& scratch, InputFile* input);

}  // namespace vqrvfy::cli

#endif  // VQRVFY_CLI_VERIFY_INPUT_FILE_H_
