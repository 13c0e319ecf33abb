#include "fein/ftp_local.h"

#include <algorithm>

#include "common/chars/ascii.h"
#include "fein/ftp_limits.h"

namespace vqrvfy {

void Wipe(std::string* s) {
  // Volatile keeps the compiler from dropping these stores as dead ones ahead of clear().
  volatile char* p = s->data();
  for (size_t i = 0; i < s->size(); ++i) p[i] = '\0';
  s->clear();
}

bool HoldsPassword(std::string_view reply, const std::string& password) {
  // An empty pattern matches at the start of any text, so without this every non-empty reply would
  // be withheld.
  if (password.empty()) return false;
  auto same_letter = [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); };
  std::string reversed(password.rbegin(), password.rend());
  bool held = false;
  for (const std::string* p : {&password, static_cast<const std::string*>(&reversed)}) {
    held = held || std::search(reply.begin(), reply.end(), p->begin(), p->end(),
                               same_letter) != reply.end();
  }
  // The reversed copy is as secret as the password, so the loop records its result instead of
  // returning past this wipe.
  Wipe(&reversed);
  return held;
}

std::string TableTooLargeText() {
  return "The FEIN table is larger than " +
         std::to_string(kMaxFeinTableBytes >> 20) + " MiB (" +
         std::to_string(kMaxFeinTableBytes) +
         " bytes), the most a table may hold; the transfer was stopped and "
         "nothing of it was kept.";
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

// target_ is declared before file_, so it is copied before the move empties the parameter.
Landing::Landing(Platform* platform, std::string target)
    : platform_(platform),
      target_(target),
      file_(platform, std::move(target), LandingOptions()) {}

Error Landing::Failed(IoResult r) const {
  if (r.ok()) return std::nullopt;
  return Doing(file_.failed_step()) + target_ + ": " + platform_->ErrorText(r.error);
}

Error Landing::Open() { return Failed(file_.Open()); }

Error Landing::Write(const char* data, size_t n) {
  // Counted here, where every transport's bytes pass: a server that sends
  // without end is stopped at the limit whatever it announced.
  if (n > kMaxFeinTableBytes - written_) return TableTooLargeText();
  // The count never passes the limit, so the subtraction above cannot wrap: at 33554000 bytes, 432
  // more fit and 433 are refused.
  written_ += n;
  return Failed(file_.Write(data, n));
}

Error Landing::Commit() { return Failed(file_.Commit()); }

Error CopyFromFolder(Platform* platform, const std::string& folder,
                     const std::string& local, const std::string& remote) {
  bool windows = platform->PathSeparator() == '\\';
  if (remote.find('/') != std::string::npos || remote == "." ||
      remote == ".." ||
      (windows && remote.find_first_of("\\:") != std::string::npos)) {
    return "The name " + remote + " is not a file name.";
  }
  std::string source = folder + remote;
  std::unique_ptr<ReadableFile> in;
  IoResult r = platform->OpenForRead(source, &in);
  if (r.code == IoCode::kNotFound) {
    return "The file " + remote + " was not found in " + folder;
  }
  if (r.code == IoCode::kNotRegular) return source + " is not a regular file.";
  if (!r.ok()) return "Could not open " + source + ": " + platform->ErrorText(r.error);
  // Created only once the source is open, so a missing source leaves no temporary behind.
  Landing landing(platform, local);
  if (Error e = landing.Open()) return e;
  char buf[65536];
  for (;;) {
    size_t got = 0;
    r = in->Read(buf, sizeof buf, &got);
    if (!r.ok()) return "Could not read " + source + ": " + platform->ErrorText(r.error);
    if (got == 0) break;
    if (Error e = landing.Write(buf, got)) return e;
  }
  return landing.Commit();
}

}  // namespace vqrvfy
