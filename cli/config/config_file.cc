#include "cli/config/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/config/config_keys.h"
#include "cli/config/config_text.h"
#include "cli/files/file_words.h"
#include "cli/files/regular_file.h"
#include "cli/files/replace_file.h"
#include "cli/output/shell_word.h"
#include "cli/settings/settings_link.h"
#include "common/chars/ascii.h"

namespace vqrvfy::cli {
namespace {

// A few lines; anything longer is no configuration of ours.
constexpr size_t kMaxConfigBytes = 65536;

// A file whose contents no one but this user chose is all the command
// takes its defaults from: anyone else who could write it could send the
// verification's login, or the submission itself, wherever they like.
constexpr char kWhyIgnored[] =
    "so it is ignored: only a file of your own that no one else may write "
    "chooses the server, the login or where submit sends";

bool Ignore(ConfigFile* file, IgnoredBecause why, const std::string& warning) {
  file->state = ConfigState::kIgnored;
  file->ignored = why;
  file->warning = warning;
  return true;
}

std::string Owned(const struct stat& st) {
  return "it belongs to " + UserName(st.st_uid) + " and has mode " + ModeText(st.st_mode);
}

// Whether a file that opened is ignored (and why, in *file).
bool IgnoreOpenFile(const struct stat& st, ConfigFile* file) {
  const std::string& path = file->path;
  if (!S_ISREG(st.st_mode)) {
    return Ignore(file, IgnoredBecause::kNotRegularFile,
                  path + " is not a regular file, " + kWhyIgnored);
  }
  if (st.st_uid != ::geteuid()) {
    return Ignore(file, IgnoredBecause::kOtherOwner,
                  path + " belongs to " + UserName(st.st_uid) + ", not to " +
                      UserName(::geteuid()) + " who runs the command, " + kWhyIgnored +
                      "; if you do not know it, remove it (run: rm " + ShellWord(path) +
                      ") and make your own with 'vqrvfy config set'");
  }
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    return Ignore(file, IgnoredBecause::kWritableByOthers,
                  path + " has mode " + ModeText(st.st_mode) +
                      ": others than its owner may write it, " + kWhyIgnored +
                      "; if what it holds is yours, run: chmod go-w " + ShellWord(path));
  }
  return false;
}

// The name as lstat sees it, before anything is opened: opening a device
// may have effects, and a link is never followed. Whether it is ignored.
bool IgnoreName(const struct stat& st, ConfigFile* file) {
  const std::string& path = file->path;
  if (S_ISLNK(st.st_mode)) {
    return Ignore(file, IgnoredBecause::kLink,
                  path + " is a symbolic link to " + LookAtLink(path).target + ", " +
                      kWhyIgnored + "; a link is never read through ('vqrvfy config set' "
                      "replaces it with a file)");
  }
  if (!S_ISREG(st.st_mode)) {
    Error kind = NotRegularFile(path);
    return Ignore(file, IgnoredBecause::kNotRegularFile,
                  (kind ? *kind : path + " is not a regular file") + ", " + kWhyIgnored);
  }
  return false;
}

void Unreadable(ConfigFile* file, int error) {
  std::string warning = "cannot read " + file->path + ": " + std::strerror(error);
  struct stat st;
  if (::lstat(file->path.c_str(), &st) == 0) warning += " (" + Owned(st) + ")";
  Ignore(file, IgnoredBecause::kUnreadable, warning + ", " + kWhyIgnored);
}

// Reads the open file whole into *text; the reason when it cannot or it is
// too long to be ours.
Error ReadText(int fd, const std::string& path, std::string* text) {
  text->assign(kMaxConfigBytes + 1, '\0');
  size_t got = 0;
  if (Error e = ReadFull(fd, path, text->data(), text->size(), &got)) return e;
  if (got > kMaxConfigBytes) {
    return path + " is longer than " + std::to_string(kMaxConfigBytes) +
           " bytes; VQRVFY.CONF holds a few lines";
  }
  text->resize(got);
  return std::nullopt;
}

// What ResolveServer takes as a folder path: no scheme.
bool IsFolderPath(const std::string& server) {
  return server.find("://") == std::string::npos;
}

bool IsFtpUrl(const std::string& server) {
  return StartsWithNoCase(server, "ftp://") || StartsWithNoCase(server, "ftps://");
}

}  // namespace

std::string_view IgnoredName(IgnoredBecause why) {
  switch (why) {
    case IgnoredBecause::kNone: return "";
    case IgnoredBecause::kOtherOwner: return "other_owner";
    case IgnoredBecause::kWritableByOthers: return "writable_by_others";
    case IgnoredBecause::kLink: return "link";
    case IgnoredBecause::kNotRegularFile: return "not_regular_file";
    case IgnoredBecause::kUnreadable: return "unreadable";
  }
  return "";
}

Error ReadConfigFile(const std::string& work_dir, ConfigFile* file) {
  *file = ConfigFile{};
  file->path = work_dir + "/" + kConfigFileName;
  const std::string& path = file->path;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) Unreadable(file, errno);
    return std::nullopt;
  }
  if (IgnoreName(st, file)) return std::nullopt;
  // The open file decides: the name may have changed hands since the lstat.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ELOOP && ::lstat(path.c_str(), &st) == 0 && IgnoreName(st, file)) {
      return std::nullopt;
    }
    if (error != ENOENT) Unreadable(file, error);
    return std::nullopt;
  }
  std::string text;
  Error why;
  if (::fstat(fd, &st) != 0) {
    why = "cannot read " + path + ": " + std::strerror(errno);
  } else if (!IgnoreOpenFile(st, file)) {
    why = ReadText(fd, path, &text);
  }
  ::close(fd);
  if (why || file->state == ConfigState::kIgnored) return why;
  if (Error e = ParseConfigText(text, path, &file->values)) return e;
  file->state = ConfigState::kRead;
  return std::nullopt;
}

Error LoadConfig(const std::string& work_dir, ConfigValues* values,
                 std::vector<std::string>* warnings) {
  ConfigFile file;
  if (Error e = ReadConfigFile(work_dir, &file)) return e;
  if (file.state == ConfigState::kIgnored) warnings->push_back(file.warning);
  *values = file.values;
  // A folder the file names lies beside the file, wherever the command
  // was started.
  std::optional<std::string>& server = values->server;
  if (server && IsFolderPath(*server) && (*server)[0] != '/') {
    server = work_dir + "/" + *server;
  }
  return std::nullopt;
}

void ApplyConfig(const ConfigValues& values, CommandLine* command_line) {
  VerifyOptions& v = command_line->verify;
  const bool server_from_file = v.server.empty() && values.server;
  if (server_from_file) v.server = *values.server;
  // A user named in --server's URL was given on the command line too.
  if (values.user && !v.user_given && (server_from_file || !UrlUserInfo(v.server))) {
    v.user = *values.user;
    v.user_given = true;
  }
  if (values.require_tls.value_or(false) && IsFtpUrl(v.server)) v.require_tls = true;
  SubmitOptions& s = command_line->submit;
  if (values.send_to && s.send_to.empty()) s.send_to = *values.send_to;
  if (values.retries && !s.retries_given) s.retries = *values.retries;
}

Error WriteConfigFile(const std::string& work_dir, const ConfigValues& values) {
  return ReplaceFile(work_dir, kConfigFileName, ConfigText(values), 0644);
}

}  // namespace vqrvfy::cli
