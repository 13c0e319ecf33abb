#include "fein/ftp_local.h"

namespace vqrvfy {

void Wipe(std::string* s) {
  volatile char* p = s->data();
  for (size_t i = 0; i < s->size(); ++i) p[i] = '\0';
  s->clear();
}

std::string Scrub(std::string text, const std::string& password) {
  if (password.empty()) return text;
  for (size_t at = text.find(password); at != std::string::npos;
       at = text.find(password, at)) {
    text.replace(at, password.size(), "*****");
    at += 5;
  }
  return text;
}

namespace {

ReplaceOptions LandingOptions() {
  ReplaceOptions o;
  o.sync = true;
  return o;
}

std::string Doing(ReplaceStep step) {
  switch (step) {
    case ReplaceStep::kOpen: return "Could not create a new file beside ";
    case ReplaceStep::kRename: return "Could not replace ";
    default: return "Could not write a new file beside ";
  }
}

}  // namespace

Landing::Landing(Platform* platform, std::string target)
    : target_(target), file_(platform, std::move(target), LandingOptions()) {}

bool Landing::Open(std::string* error) {
  IoResult r = file_.Open();
  if (!r.ok()) *error = Doing(file_.failed_step()) + target_ + ": " + OsErrorText(r.error);
  return r.ok();
}

bool Landing::Write(const char* data, size_t n, std::string* error) {
  IoResult r = file_.Write(data, n);
  if (!r.ok()) *error = Doing(file_.failed_step()) + target_ + ": " + OsErrorText(r.error);
  return r.ok();
}

bool Landing::Commit(std::string* error) {
  IoResult r = file_.Commit();
  if (!r.ok()) *error = Doing(file_.failed_step()) + target_ + ": " + OsErrorText(r.error);
  return r.ok();
}

bool CopyFromFolder(Platform* platform, const std::string& folder,
                    const std::string& local, const std::string& remote,
                    std::string* error) {
  bool windows = platform->PathSeparator() == '\\';
  if (remote.find('/') != std::string::npos || remote == "." ||
      remote == ".." ||
      (windows && remote.find_first_of("\\:") != std::string::npos)) {
    *error = "The name " + remote + " is not a file name.";
    return false;
  }
  std::string source = folder + remote;
  std::unique_ptr<ReadableFile> in;
  IoResult r = platform->OpenForRead(source, &in);
  if (r.code == IoCode::kNotFound) {
    *error = "The file " + remote + " was not found in " + folder;
    return false;
  }
  if (r.code == IoCode::kNotRegular) {
    *error = source + " is not a regular file.";
    return false;
  }
  if (!r.ok()) {
    *error = "Could not open " + source + ": " + OsErrorText(r.error);
    return false;
  }
  Landing landing(platform, local);
  if (!landing.Open(error)) return false;
  char buf[65536];
  for (;;) {
    size_t got = 0;
    r = in->Read(buf, sizeof buf, &got);
    if (!r.ok()) {
      *error = "Could not read " + source + ": " + OsErrorText(r.error);
      return false;
    }
    if (got == 0) break;
    if (!landing.Write(buf, got, error)) return false;
  }
  return landing.Commit(error);
}

}  // namespace vqrvfy
