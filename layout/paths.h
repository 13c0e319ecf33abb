// The names the module builds under the current directory and the fields
// that hold them: "<dir><sep>UPLOAD", "<dir><sep>UPLOAD<sep>ZELKIFTP.TRN[U]"
// and "<dir><sep>FEINTBL.FLE" each with a NUL in a 100-character field, the
// search pattern "<dir><sep>UPLOAD<sep>*.*" in a 260-character one. A path
// that would be cut by its field is refused, never shortened.
#ifndef VQRVFY_LAYOUT_PATHS_H_
#define VQRVFY_LAYOUT_PATHS_H_

#include <cstddef>
#include <string_view>

#include "layout/host_blocks.h"

namespace vqrvfy {

// Width of the name fields of the data files, and of the search pattern.
constexpr size_t kPathFieldWidth = 100;
constexpr size_t kDirectoryFieldWidth = 260;
static_assert(kPathFieldWidth == tc::kFolder.width);

// The names under the current directory.
constexpr char kUploadFolderName[] = "UPLOAD";
constexpr char kUploadFileName[] = "ZELKIFTP.TRN";
constexpr char kFeinTableFileName[] = "FEINTBL.FLE";
// Marks a name the module writes.
constexpr char kWrittenMarker[] = "[U]";

// The longest current directory for which "<dir><sep><tail>" and a NUL fit
// a name field.
constexpr size_t MaxDirectoryFor(std::string_view tail) {
  return kPathFieldWidth - 1 - tail.size() - 1;
}
// Every run: the upload folder.
constexpr size_t kMaxDirectoryLength = MaxDirectoryFor("UPLOAD");
// A transfer run: the upload file, marked as written.
constexpr size_t kMaxDirectoryForUpload =
    MaxDirectoryFor("UPLOAD/ZELKIFTP.TRN[U]");
// A transfer run of file type 1: the FEIN table.
constexpr size_t kMaxDirectoryForFeinTable = MaxDirectoryFor("FEINTBL.FLE");
static_assert(kMaxDirectoryLength == 92 && kMaxDirectoryForUpload == 76 &&
              kMaxDirectoryForFeinTable == 87);

// The data file a host names in Folder and FileName: "<folder><sep><name>"
// and a NUL must fit a name field.
constexpr size_t kMaxFileNameLength = tc::kFileName.width;
constexpr size_t kMaxFolderAndNameLength = kPathFieldWidth - 2;

}  // namespace vqrvfy

#endif  // VQRVFY_LAYOUT_PATHS_H_
