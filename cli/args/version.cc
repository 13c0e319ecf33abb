/*
 * Reports the command's version as text or as JSON, both adding the library's only when Agree
 * finds that the two differ.
 */
#include "cli/args/version.h"

#include "cli/args/command_line.h"
#include "common/text/text.h"

namespace vqrvfy::cli {
namespace {

// The null test must come first: comparing a std::string with a null pointer is undefined.
bool Agree(const Versions& v) { return v.library != nullptr && v.command == v.library; }

}  // namespace

std::string VersionText(const Versions& v) {
  std::string out = "vqrvfy " + v.command;
  if (!Agree(v)) {
    // The library's text came from whatever file the loader found.
    out += v.library ? " (loaded library: " + Visible(v.library) + ")"
                     : std::string(" (loaded library: no version)");
  }
  return out + "\n";
}

Json VersionJson(const Versions& v) {
  Json j;
  j["version"] = JsonText(v.command);
  // A library without a version gives JSON null, so JsonText is never handed a null pointer.
  if (!Agree(v)) j["library_version"] = v.library ? JsonText(v.library) : Json(nullptr);
  j["exit_status"] = kExitOk;
  return j;
}

}  // namespace vqrvfy::cli
