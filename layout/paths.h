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

// The longest current directory for which "<dir>", a tail of `tail_length`
// characters and a NUL fit a name field.
constexpr size_t kSeparatorLength = 1;
constexpr size_t MaxDirectoryFor(size_t tail_length) {
  return kPathFieldWidth - tail_length - 1;
}
// Every run: "<dir><sep>UPLOAD".
constexpr size_t kMaxDirectoryLength = MaxDirectoryFor(
    kSeparatorLength + std::string_view(kUploadFolderName).size());
// A transfer run: "<dir><sep>UPLOAD<sep>ZELKIFTP.TRN[U]".
constexpr size_t kMaxDirectoryForUpload =
    kMaxDirectoryLength - kSeparatorLength -
    std::string_view(kUploadFileName).size() -
    std::string_view(kWrittenMarker).size();
// A transfer run of file type 1: "<dir><sep>FEINTBL.FLE".
constexpr size_t kMaxDirectoryForFeinTable = MaxDirectoryFor(
    kSeparatorLength + std::string_view(kFeinTableFileName).size());
// Hosts and operators are told these numbers.
static_assert(kMaxDirectoryLength == 92 && kMaxDirectoryForUpload == 76 &&
              kMaxDirectoryForFeinTable == 87);

// The data file a host names in Folder and FileName: "<folder><sep><name>"
// and a NUL must fit a name field.
constexpr size_t kMaxFileNameLength = tc::kFileName.width;
constexpr size_t kMaxFolderAndNameLength =
    kPathFieldWidth - kSeparatorLength - 1;

}  // namespace vqrvfy

#endif  // VQRVFY_LAYOUT_PATHS_H_
