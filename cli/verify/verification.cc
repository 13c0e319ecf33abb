#include "cli/verify/verification.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "layout/paths.h"
#include "settings/settings_file.h"
#include "cli/verify/dialogs.h"
#include "cli/settings/ftp_id_case.h"
#include "cli/verify/host_blocks.h"
#include "cli/verify/input_file.h"
#include "cli/terminal/interrupt.h"
#include "cli/verify/verify_report.h"
#include "cli/credentials/password.h"
#include "cli/files/regular_file.h"
#include "cli/output/report.h"
#include "cli/credentials/server.h"
#include "cli/settings/settings_link.h"
#include "cli/check/staged_check.h"
#include "cli/config/config_file.h"
#include "cli/files/work_dir.h"
#include "vqrvfy.h"

namespace vqrvfy::cli {
namespace {

// The module builds "<dir>/UPLOAD/ZELKIFTP.TRN[U]" for a transfer file and
// "<dir>/UPLOAD" otherwise.
constexpr size_t kMaxDirForTransfer = kMaxDirectoryForUpload;
constexpr size_t kMaxDirOtherwise = kMaxDirectoryLength;

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A private folder for a short-named link to the input, made only when the
// input's own folder and name do not fit the module's fields.
class ScratchFolder {
 public:
  // The folder's path in *path, made at the first call; the reason when it
  // cannot be made.
  Error Path(std::string* path) {
    if (path_.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      std::string base = tmp && *tmp ? tmp : "/tmp";
      std::string pattern = base + "/vqrvfy-XXXXXX";
      if (::mkdtemp(pattern.data()) == nullptr) {
        return "cannot make a scratch folder in " + base + ": " + std::strerror(errno);
      }
      path_ = pattern;
      RemoveOnInterrupt(path_);
    }
    *path = path_;
    return std::nullopt;
  }
  void Add(const std::string& file) {
    files_.push_back(file);
    RemoveOnInterrupt(file);
  }
  ~ScratchFolder() {
    for (const std::string& f : files_) ::unlink(f.c_str());
    if (!path_.empty()) ::rmdir(path_.c_str());
    ForgetScratchFiles();
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// The pause at the end of a verification shows the final progress to an
// operator; a script or a pipeline has nobody to show it to.
void SkipPauseWhenUnattended() {
  if (std::getenv("VQRVFY_PAUSE_MS") != nullptr) return;  // the user's choice
  if (::isatty(0) == 1 || ::isatty(1) == 1) return;
  ::setenv("VQRVFY_PAUSE_MS", "0", 1);
}

// Resolves where the FEIN table is fetched.
std::optional<Failed> FindServer(const VerifyOptions& o, const std::string& invoked_in,
                                 const std::string& work_dir, VerifyReport* report,
                                 Server* server) {
  if (auto failed = ResolveServer(o, invoked_in, work_dir, server)) return failed;
  if (server->is_default && !Exists(server->folder)) {
    report->notes.push_back(
        "no --server was given, and the default server folder " + server->folder +
        " does not exist: put the agency's table there as 'QDA.PZELKVQR.CLNC', "
        "or name the server with --server");
  }
  return std::nullopt;
}

// Opens the session the FEIN check fetches through; the login stays in
// *login for the caller (who wipes it).
std::optional<Failed> OpenSession(const VerifyOptions& o, bool json, const Server& server,
                                  VerifyReport* report, Login* kept, int32_t* session) {
  Login& login = *kept;
  login.user = o.user_given ? o.user : server.user;
  if (!server.is_file) {
    // --json promises that nothing waits for a key: no prompt either.
    if (auto failed = CompleteLogin(server.host, o.user_given || !server.user.empty(),
                                    !json, &login)) {
      return failed;
    }
  }
  uint32_t flags = o.require_tls ? VQRVFY_FTP_REQUIRE_TLS : 0u;
  *session = FtpOpenSession(server.url.c_str(), login.user.c_str(),
                            login.password.c_str(), flags);
  if (*session < 0) {
    return Failed{kExitFailed, "the module does not accept the server URL " + server.url};
  }
  report->server = server.url;
  return std::nullopt;
}

// The module reads FTPQDA.CFG itself; a folder, FIFO, device or link loop
// in its place is no settings file, and a FIFO would stall the run.
Error CheckSettingsFile(VerifyReport* report) {
  bool no_settings = false;
  Error e = NotRegularFile(report->work_dir + "/" + settings::kFileName, &no_settings);
  if (e && !no_settings) {
    return *e + "; the module needs a settings file there (make one with 'vqrvfy "
                "settings init --force' once it is removed)";
  }
  LinkAtName link = LookAtLink(report->work_dir + "/" + settings::kFileName);
  if (no_settings && link.dangling) {
    report->notes.push_back("FTPQDA.CFG in " + report->work_dir + " is a link to " +
                            link.target + ", which does not exist, so the module ran "
                            "with blank settings (replace the link with a new file "
                            "with 'vqrvfy settings init --force')");
  } else if (no_settings) {
    report->notes.push_back("there is no FTPQDA.CFG in " + report->work_dir +
                            ", so the module ran with blank settings (make one "
                            "with 'vqrvfy settings init')");
  }
  return std::nullopt;
}

// The working folder: entered, short enough for the module's paths, held
// for a transfer run, and its FTPQDA.CFG a settings file or none.
Error PrepareWorkDir(const CommandLine& cl, bool transfer, std::string* invoked_in,
                     VerifyReport* report) {
  if (Error e = EnterWorkDir(cl.directory, invoked_in, &report->work_dir)) return e;
  size_t limit = transfer ? kMaxDirForTransfer : kMaxDirOtherwise;
  if (report->work_dir.size() > limit) {
    return "the working folder " + report->work_dir + " is " +
           std::to_string(report->work_dir.size()) +
           " characters long; the module's paths allow at most " + std::to_string(limit) +
           " here (use -C with a shorter folder)";
  }
  // The folder stays ours through the run and the check of the upload file
  // that follows it: no other run can replace the file in between.
  if (transfer) {
    if (Error e = HoldWorkDir(report->work_dir)) return e;
  }
  return CheckSettingsFile(report);
}

// The data file under a folder and name that fit the module's fields.
Error PrepareData(const std::string& given, const std::string& invoked_in,
                  ScratchFolder* scratch, InputFile* input, VerifyReport* report) {
  auto make_scratch = [scratch](std::string* folder) { return scratch->Path(folder); };
  if (Error e = PrepareInput(given, invoked_in, make_scratch, input)) return e;
  if (input->linked) scratch->Add(input->folder + "/" + input->name);
  if (input->size > kMaxFileSize) {
    report->notes.push_back("the file is larger than the 8 digits of FileSize; "
                            "the module was told 99999999 bytes, so its "
                            "percentage runs behind");
  }
  return std::nullopt;
}

// One call of VQRVFY, its dialogs received here; the session is closed
// after it.
void CallModule(const VerifyOptions& o, const InputFile& input, int32_t session,
                bool transfer, bool json, VerifyReport* report) {
  CommandDialogs dialogs(json, {input.size, o.result_file});
  dialogs.Install();
  SkipPauseWhenUnattended();
  auto blocks = std::make_unique<HostBlocks>();
  FillBlocks({o.result_file ? '2' : '1', o.file_type, input.folder, input.name,
              input.size < kMaxFileSize ? input.size : kMaxFileSize, session},
             blocks.get());
  VQRVFY(blocks->transfer_control.data(), blocks->host_status.data(),
         blocks->report_text.data());
  dialogs.Finish();
  // Asked at once: the next call would replace it.
  report->failure.size = sizeof report->failure;
  VqrvfyLastFailure(&report->failure);
  if (transfer) {
    const int32_t login = FtpSessionLogin(session);
    report->login_tls = login > 0 && (login & VQRVFY_FTP_LOGIN_TLS);
    report->password_in_clear = login > 0 && (login & VQRVFY_FTP_LOGIN_PASSWORD_IN_CLEAR);
    if (report->password_in_clear) {
      report->notes.push_back(
          "the server refused TLS (AUTH TLS), so the password went to it in the clear, "
          "where anyone on the way may read it; with --require-tls the command refuses "
          "such a server before any password is sent");
    }
    FtpCloseSession(session);
  }
  report->call = ReadBlocks(*blocks);
  report->messages = dialogs.messages();
  report->messages_boxed = dialogs.boxed();
}

// After 'U': the staged file checked against the input and the provider
// fields it must carry.
void CheckUpload(const std::string& input_path, VerifyReport* report) {
  const SettingsRecord settings_after = ReadSettingsFile();
  bool in_table = false;
  SettingsRecord expected = ExpectedStamps(
      settings_after, report->work_dir + "/" + kFeinTableFileName, &in_table);
  if (in_table && expected != settings_after) {
    report->notes.push_back("FTPQDA.CFG does not hold the FEIN and suffix that "
                            "the FEIN table gives the provider");
  }
  if (auto note = FtpIdCaseNote(settings_after, in_table)) {
    report->notes.push_back(*note);
  }
  report->checked = true;
  report->check = CheckStagedFile(report->upload_path, input_path, expected);
}

// The module points Folder and FileName at the upload file once it has
// written it; until then they still name the data file, which may well be
// called ZELKIFTP.TRN too.
bool PointedAtUpload(const InputFile& input, const CallOutcome& call) {
  return call.name == kUploadFileName &&
         (call.folder != input.folder || call.name != input.name);
}

// The exit status from the result code (and the check after 'U').
void Conclude(const InputFile& input, bool transfer, VerifyReport* report) {
  const std::string& input_path = input.path;
  const CallOutcome& call = report->call;
  bool staged = transfer && PointedAtUpload(input, call);
  if (staged) report->upload_path = call.folder + "/" + call.name;
  if (call.result == 'U') {
    CheckUpload(input_path, report);
    report->ready = staged && report->check.ok;
    report->exit_status = report->ready ? kExitOk : kExitFailed;
    if (!report->ready) report->diagnosis = DiagnoseCheck(input_path, report->check);
  } else if (call.result == ' ') {
    report->exit_status = kExitOk;
  } else {
    report->exit_status = kExitFailed;
    if (report->file_type == '1') {
      report->diagnosis = Diagnose(input_path, report->result_file, report->failure,
                                   report->work_dir);
    }
    if (staged) {
      report->notes.push_back("the module wrote " + report->upload_path +
                              ", but the run failed: do not send it");
      report->upload_path.clear();
    }
  }
}

}  // namespace

std::optional<Failed> RunVerification(CommandLine* cl, VerifyReport* report,
                                      VerificationContext* context,
                                      const BeforeVerification& before) {
  const VerifyOptions& o = cl->verify;
  report->file = o.file;
  report->result_file = o.result_file;
  report->file_type = o.file_type;
  const bool transfer = !o.result_file && o.file_type == '1';

  std::string& invoked_in = context->invoked_in;
  if (Error e = PrepareWorkDir(*cl, transfer, &invoked_in, report)) {
    return Failed{kExitFailed, *e};
  }
  // VQRVFY.CONF's defaults serve the FEIN table's fetch and the send, which
  // only a transfer run makes; any other run would call them unused options.
  ConfigValues config;
  if (Error e = LoadConfig(report->work_dir, &config, &report->notes)) {
    return Failed{kExitFailed, *e};
  }
  if (transfer) ApplyConfig(config, cl);
  ScratchFolder scratch;  // kept until the end: the module reads through it
  InputFile& input = context->input;
  if (Error e = PrepareData(o.file, invoked_in, &scratch, &input, report)) {
    return Failed{kExitFailed, *e};
  }
  if (transfer) {
    if (auto failed = FindServer(o, invoked_in, report->work_dir, report, &context->server)) {
      return failed;
    }
  }
  if (before) {
    if (auto failed = before(*cl, context->server)) return failed;
  }
  int32_t session = 0;
  if (transfer) {
    if (auto failed = OpenSession(o, cl->json, context->server, report, &context->login,
                                  &session)) {
      return failed;
    }
  } else {
    // Each option that only the FEIN table's fetch takes is said unused.
    for (auto [given, option] : {std::pair{!o.server.empty(), "--server"},
                                 {o.user_given, "--user"}, {o.require_tls, "--require-tls"}}) {
      if (!given) continue;
      report->notes.push_back(std::string(option) + " was not used: only a transfer file of "
                             "file type 1 needs the FEIN table");
    }
  }
  CallModule(o, input, session, transfer, cl->json, report);
  Conclude(input, transfer, report);
  return std::nullopt;
}

}  // namespace vqrvfy::cli
