/*
 * Runs one verification as a host program would and turns the answer into an exit status and a
 * printed outcome. RunVerify settles the working folder first, then prepares the input, opens a
 * session when a transfer file needs one, calls VQRVFY on filled blocks and reads the result back
 * from them. One Outcome gathers notes, messages and the check along the way; a setup step that
 * fails returns before it is printed and leaves just a line on stderr.
 */
#include "tools/verify_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "run/settings.h"
#include "tools/dialog_relay.h"
#include "tools/host_blocks.h"
#include "tools/input_file.h"
#include "tools/interrupt.h"
#include "tools/outcome.h"
#include "tools/password.h"
#include "tools/server.h"
#include "tools/staged_check.h"
#include "tools/work_dir.h"
#include "vqrvfy.h"

namespace vqrvfy::cli {
namespace {

// The module builds "<dir>/UPLOAD/ZELKIFTP.TRN[U]" for a transfer file and
// "<dir>/UPLOAD" otherwise, each with a NUL, in 100-character fields.
constexpr size_t kPathField = 100;
// The sizeof counts the literal's NUL, so 100 - 24 leaves 76 characters for the folder.
constexpr size_t kMaxDirForTransfer = kPathField - sizeof "/UPLOAD/ZELKIFTP.TRN[U]";
// Here 100 - 8 leaves 92 characters.
constexpr size_t kMaxDirOtherwise = kPathField - sizeof "/UPLOAD";

int Fail(const std::string& why) {
  std::fprintf(stderr, "vqrvfy: %s\n", why.c_str());
  return kExitFailed;
}

// Follows symbolic links, and a stat that fails for another reason, such as a folder that may not
// be searched, also reads as absent.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A private folder for the dialog pipe and a short-named link to the input.
class ScratchFolder {
 public:
  bool Make(std::string* error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    std::string pattern = base + "/vqrvfy-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern becomes the real name. path_ is set only
    // on success; after a failure the destructor finds it empty and removes no folder.
    if (::mkdtemp(pattern.data()) == nullptr) {
      *error = "cannot make a scratch folder in " + base + ": " + std::strerror(errno);
      return false;
    }
    path_ = pattern;
    RemoveOnInterrupt(path_);
    return true;
  }
  void Add(const std::string& file) {
    files_.push_back(file);
    RemoveOnInterrupt(file);
  }
  // The files go first because rmdir removes only an empty folder, so whatever is created in the
  // scratch folder has to be passed to Add.
  ~ScratchFolder() {
    for (const std::string& f : files_) ::unlink(f.c_str());
    if (!path_.empty()) ::rmdir(path_.c_str());
    ForgetScratchFiles();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// How the operator asked to see the dialogs, read before the command points
// VQRVFY_DISPLAY at its own pipe.
struct DisplayChoice {
  bool recorded = false;  // record:PATH, written by the module itself
  std::string record_path;
  DialogRelay::Presenter presenter = DialogRelay::Presenter::kLog;
};

// An unset variable and an empty one count the same: the terminal presenter if stderr is a
// terminal, else the log. "record:/tmp/d" gives the path "/tmp/d", as the prefix is 7 characters
// long. Other values, "tty" aside, keep the log presenter.
DisplayChoice ChooseDisplay() {
  DisplayChoice c;
  const char* env = std::getenv("VQRVFY_DISPLAY");
  std::string v = env ? env : "";
  if (v.rfind("record:", 0) == 0) {
    c.recorded = true;
    c.record_path = v.substr(7);
  } else if (v == "tty" || (v.empty() && ::isatty(2) == 1)) {
    c.presenter = DialogRelay::Presenter::kTty;
  }
  return c;
}

// A file that cannot be examined counts as 0 bytes, so a recording that does not exist yet is
// later read from its start.
uint64_t FileSizeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

// Opens the session the FEIN check fetches through. 0 or an exit status.
int OpenSession(const VerifyOptions& o, const std::string& invoked_in,
                const std::string& work_dir, Outcome* outcome, int32_t* session) {
  Server server;
  std::string error;
  int status = ResolveServer(o, invoked_in, work_dir, &server, &error);
  if (status != kExitOk) {
    std::fprintf(stderr, "vqrvfy: %s\n", error.c_str());
    return status;
  }
  // A missing default folder is noted but does not stop the run.
  if (server.is_default && !Exists(server.folder)) {
    outcome->notes.push_back(
        "no --server was given, and the default server folder " + server.folder +
        " does not exist: put the agency's table there as 'QDA.PZELKVQR.CLNC', "
        "or name the server with --server");
  }
  Login login;
  // A user named in the options takes precedence over the one that came with the server.
  login.user = o.user_given ? o.user : server.user;
  if (!server.is_file &&
      !CompleteLogin(server.host, o.user_given || !server.user.empty(), &login,
                     &error)) {
    std::fprintf(stderr, "vqrvfy: %s\n", error.c_str());
    return kExitUsage;
  }
  uint32_t flags = o.require_tls ? VQRVFY_FTP_REQUIRE_TLS : 0u;
  *session = FtpOpenSession(server.url.c_str(), login.user.c_str(),
                            login.password.c_str(), flags);
  // Wiped before the session number is looked at, so the failing return below does not leave the
  // password in memory either.
  Wipe(&login.password);
  if (*session < 0) {
    return Fail("the module does not accept the server URL " + server.url);
  }
  outcome->server = server.url;
  return kExitOk;
}

}  // namespace

int RunVerify(const CommandLine& cl) {
  const VerifyOptions& o = cl.verify;
  Outcome outcome;
  outcome.file = o.file;
  outcome.result_file = o.result_file;
  outcome.file_type = o.file_type;
  // A result file selects mode '2'. Only mode '1' with file type '1' counts as a transfer, and
  // just that case takes the folder lock, opens a session and can name an upload file.
  const char mode = o.result_file ? '2' : '1';
  const bool transfer = mode == '1' && o.file_type == '1';

  std::string invoked_in, error;
  // The process may change folder here, so the starting folder is kept in invoked_in for
  // PrepareInput and OpenSession, which run after the move.
  int status = EnterWorkDir(cl.directory, &invoked_in, &outcome.work_dir, &error);
  if (status != kExitOk) return Fail(error);
  size_t limit = transfer ? kMaxDirForTransfer : kMaxDirOtherwise;
  if (outcome.work_dir.size() > limit) {
    return Fail("the working folder " + outcome.work_dir + " is " +
                std::to_string(outcome.work_dir.size()) +
                " characters long; the module's paths allow at most " +
                std::to_string(limit) + " here (use -C with a shorter folder)");
  }
  // The folder stays ours through the run and the check of the upload file
  // that follows it: no other run can replace the file in between.
  if (transfer) {
    status = HoldWorkDir(outcome.work_dir, &error);
    if (status != kExitOk) return Fail(error);
  }
  // A relative name, so this works only once EnterWorkDir has made the working folder current.
  if (!Exists(settings::kFileName)) {
    outcome.notes.push_back("there is no FTPQDA.CFG in " + outcome.work_dir +
                            ", so the module ran with blank settings (make one "
                            "with 'vqrvfy settings init')");
  }

  // Declared ahead of the relay so that it is destroyed after it: the relay is gone before its
  // pipe is unlinked and the folder removed.
  ScratchFolder scratch;
  if (!scratch.Make(&error)) return Fail(error);
  InputFile input;
  status = PrepareInput(o.file, invoked_in, scratch.path(), &input, &error);
  if (status != kExitOk) return Fail(error);
  // Only a link made for this run is registered for removal; otherwise the name could be the
  // operator's own file.
  if (input.linked) scratch.Add(input.folder + "/" + input.name);
  if (input.size > kMaxFileSize) {
    outcome.notes.push_back("the file is larger than the 8 digits of FileSize; "
                            "the module was told 99999999 bytes, so its "
                            "percentage runs behind");
  }

  int32_t session = 0;
  if (transfer) {
    status = OpenSession(o, invoked_in, outcome.work_dir, &outcome, &session);
    if (status != kExitOk) return status;
  } else if (!o.server.empty()) {
    outcome.notes.push_back("--server was not used: only a transfer file of "
                            "file type 1 needs the FEIN table");
  }

  DisplayChoice display = ChooseDisplay();
  // Measured before the call, so that RecordedMessages can skip the dialogs that earlier runs left
  // in the same file.
  uint64_t record_offset = display.recorded ? FileSizeOf(display.record_path) : 0;
  std::unique_ptr<DialogRelay> relay;
  if (!display.recorded) {
    relay = DialogRelay::Start(scratch.path(), display.presenter, &error);
    if (!relay) return Fail(error);
    scratch.Add(relay->path());
  }

  auto blocks = std::make_unique<HostBlocks>();
  // The size is capped to fit its field, and session is still 0 unless this is a transfer.
  FillBlocks({mode, o.file_type, input.folder, input.name,
              input.size < kMaxFileSize ? input.size : kMaxFileSize, session},
             blocks.get());
  VQRVFY(blocks->transfer_control.data(), blocks->host_status.data(),
         blocks->report_text.data());
  // The relay is finished before its messages are collected below.
  if (relay) relay->Finish();
  if (transfer) FtpCloseSession(session);

  outcome.call = ReadBlocks(*blocks);
  outcome.messages = relay ? relay->messages()
                           : RecordedMessages(display.record_path, record_offset);
  bool staged = transfer && outcome.call.name == "ZELKIFTP.TRN";
  if (staged) outcome.upload_path = outcome.call.folder + "/" + outcome.call.name;

  // 'U' leads to a check of the upload file, and that check alone decides the exit status. A blank
  // result succeeds without a check, and any other result fails.
  if (outcome.call.result == 'U') {
    SettingsRecord settings_after;
    FileStatus shared;
    ReadSettings(Platform::Default(), &shared, &settings_after);
    bool in_table = false;
    // The FEIN and suffix come from the table when it lists the provider, so the upload file is
    // held to the table even where the settings differ; that difference only adds a note.
    SettingsRecord expected =
        ExpectedStamps(settings_after, outcome.work_dir + "/FEINTBL.FLE", &in_table);
    if (in_table && expected != settings_after) {
      outcome.notes.push_back("FTPQDA.CFG does not hold the FEIN and suffix that "
                              "the FEIN table gives the provider");
    }
    outcome.checked = true;
    outcome.check = CheckStagedFile(outcome.upload_path, input.path, expected);
    outcome.exit_status = outcome.check.ok ? kExitOk : kExitFailed;
  } else if (outcome.call.result == ' ') {
    outcome.exit_status = kExitOk;
  } else {
    outcome.exit_status = kExitFailed;
    if (staged) {
      outcome.notes.push_back("the module wrote " + outcome.upload_path +
                              ", but the run failed: do not send it");
      // Cleared so that the printed outcome does not offer the file of a failed run as an upload.
      outcome.upload_path.clear();
    }
  }
  PrintOutcome(outcome, o.json, stdout);
  return outcome.exit_status;
}

}  // namespace vqrvfy::cli
