/*
 * Runs real FTP servers as child processes on the loopback address, so that tests can drive a
 * client against them. Each server class puts its logs or settings in a work folder, starts the
 * program through Spawn, waits until it is ready and keeps the process id for Stop. The Python
 * server reports its own port over a pipe; the other three get one from UnusedPort and are probed
 * by Listening until they accept. Those three also check Unavailable first, which gives the reason
 * they cannot run here. RunProgram runs helper tools such as openssl to their end, and reasons for
 * failure come back as text in *why.
 */
#include "tests/ftp_server_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace vqrvfy::test {
namespace {

constexpr char kPython[] = "/usr/bin/python3";
constexpr char kPureFtpd[] = "/usr/sbin/pure-ftpd";
constexpr char kPurePw[] = "/usr/bin/pure-pw";
constexpr char kOpenssl[] = "/usr/bin/openssl";
// Bounds on waiting for a server to come up; a healthy one takes well under
// a second.
constexpr int kStartWaitMs = 10000;

// Reads a whole file as bytes. A file that cannot be opened gives "", the same as an empty one, so
// a log not yet written reads as having no lines.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts argv[0] with the given descriptors as its stdin, stdout and stderr
// (-1: /dev/null), and this process's environment with `more` added
// ("NAME=value"). Returns the process id, or -1.
pid_t Spawn(const std::vector<std::string>& argv, int in, int out, int err,
            std::string* why, const std::vector<std::string>& more = {}) {
  // The pointers are borrowed from argv, which must stay unchanged until posix_spawn returns. The
  // casts only fit its signature.
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made on 0, 1 and 2 stay open across the exec, while descriptors opened with
  // O_CLOEXEC close there. The child is thus left with just the three streams chosen here.
  const int fds[3] = {in, out, err};
  for (int target = 0; target < 3; ++target) {
    if (fds[target] >= 0) {
      posix_spawn_file_actions_adddup2(&actions, fds[target], target);
    } else {
      posix_spawn_file_actions_addopen(&actions, target, "/dev/null",
                                       target == 0 ? O_RDONLY : O_WRONLY, 0);
    }
  }
  pid_t pid = -1;
  std::vector<char*> env;
  // Entries are added to the inherited ones and do not replace them, so a name already set would
  // appear twice in the child.
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  for (const std::string& e : more) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  // posix_spawn does not search PATH, so argv[0] has to be a path to the program. It returns the
  // error number itself, which is why rc and not errno goes to strerror.
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    *why = argv[0] + ": " + std::strerror(rc);
    return -1;
  }
  return pid;
}

void StopProcess(pid_t* pid) {
  // A negative or zero id would make kill signal a whole group of processes, or with -1 all that
  // this one may signal. As the id is set to -1 at the end, stopping twice does nothing the second
  // time.
  if (*pid <= 0) return;
  ::kill(*pid, SIGTERM);
  int status;
  // Waits for the process to end and reaps it, so no zombie stays behind. A signal that interrupts
  // the wait only starts it again.
  while (::waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
  }
  *pid = -1;
}

// Does not block: waitpid gives 0 while the child runs. A true result has also reaped the child,
// so the caller must then forget the id, which the system may give to another process.
bool Exited(pid_t pid) {
  int status;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

// Probes with a full TCP connect and closes at once, so the server sees a client that comes and
// goes without a command.
bool Accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return bool(out);
}

// A crypt(3) SHA-512 hash of password, for the servers' user files.
bool CryptHash(const std::string& password, std::string* hash, std::string* why) {
  // The password goes in on standard input and so stays out of the argument list, where other
  // processes could see it.
  if (!RunProgram({kOpenssl, "passwd", "-6", "-stdin"}, password + "\n", hash, why)) {
    return false;
  }
  // openssl ends the hash with a line end. Left in, it would break the one-line, colon-separated
  // user records built from the hash.
  while (!hash->empty() && (hash->back() == '\n' || hash->back() == '\r')) {
    hash->pop_back();
  }
  return true;
}

// Waits until the server started as *pid accepts on port; stops it and
// says why (its log) when it does not.
bool Listening(pid_t* pid, int port, const std::string& name, const std::string& log_path,
               std::string* why) {
  // Only the sleeps are counted: 10000 ms in steps of 20 ms gives at most 500 probes. An id of -1
  // from a failed Spawn skips the loop.
  for (int waited = 0; *pid > 0 && waited < kStartWaitMs; waited += 20) {
    if (Accepts(port)) return true;
    // A server that gave up, over a bad setting for example, ends the wait at once. Exited has
    // reaped it, so the id is cleared before StopProcess could signal it.
    if (Exited(*pid)) {
      *pid = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  StopProcess(pid);
  *why = name + " did not start: " + Slurp(log_path);
  return false;
}

}  // namespace

// Binding to port 0, which the zeroed address holds, lets the system choose a free port, and
// getsockname reads back which. The socket is closed so that a server can bind the port. Nothing
// reserves it from then on, so callers ask for it shortly before they start the server.
int UnusedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Compares without regard to case, so "True" and "ON" count. An unset or empty variable, or
// another word such as "0", gives false.
bool InCi() {
  const char* ci = std::getenv("CI");
  if (ci == nullptr) return false;
  std::string v(ci);
  // The cast matters because tolower is undefined for negative values, which a plain char can
  // hold.
  for (char& c : v) c = char(std::tolower(static_cast<unsigned char>(c)));
  return v == "true" || v == "1" || v == "yes" || v == "on";
}

// Runs a program to its end with input on its stdin. True means it exited with status 0; otherwise
// *why carries its stderr. Once the program has run, *output gets its stdout even when it failed;
// output may be null, why may not.
bool RunProgram(const std::vector<std::string>& argv, const std::string& input,
                std::string* output, std::string* why) {
  // Close-on-exec keeps the child from inheriting the parent's ends. If it held the write end of
  // its own stdin, it would never see the end of its input.
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return false;
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  if (::pipe2(err, O_CLOEXEC) != 0) return false;
  // The child has its own copies after this, so the parent closes its copies of the child's ends.
  // A write end still open here would keep the reads below from ever reaching end of file.
  pid_t pid = Spawn(argv, in[0], out[1], err[1], why);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (pid > 0 && !input.empty()) {
    // Small inputs only: they fit the pipe whole.
    if (::write(in[1], input.data(), input.size()) != ssize_t(input.size())) {
      *why = argv[0] + ": input not taken";
    }
  }
  ::close(in[1]);
  std::string got[2];
  // Both streams are watched together. Reading stdout to its end first could hang, with the child
  // blocked on a full stderr pipe. Index 0 is stdout and 1 is stderr, here and in got.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  // open counts the streams not yet at their end. There is no timeout, so this waits as long as
  // the program keeps either one open.
  for (int open = 2; pid > 0 && open > 0;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, a hang-up included: the read first drains what is left and then
      // returns 0, which closes the stream below.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        got[i].append(buf, size_t(n));
      } else {
        ::close(fds[i].fd);
        // poll skips negative descriptors, and so does the closing loop below.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // Streams are still open here only when the program did not start or poll failed.
  for (const pollfd& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  if (pid <= 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (output) *output = got[0];
  // A program ended by a signal has no exit status and counts as failed too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *why = argv[0] + " failed: " + got[1];
    return false;
  }
  return true;
}

// --- pyftpdlib

bool PyFtpServer::Start(const std::string& work, const std::string& dir,
                        const std::string& user, const std::string& password,
                        const Options& options, std::string* why) {
  // These words are indexed by the numeric values of the option enums, so their order must follow
  // the enums' declarations. A new enum value needs its word at the same place.
  static const char* const kRetr[] = {"normal", "drop", "stall", "mute", "trickle"};
  static const char* const kEcho[] = {"", "as-sent", "upper", "reversed"};
  static const char* const kStor[] = {"normal", "drop", "trickle"};
  static const char* const kHash[] = {"none", "right", "wrong", "garbage", "xsha256"};
  // The server is given the commands and transfers paths, and Commands() and Transfers() read them
  // back. The third log takes its stderr and is quoted when the start fails.
  commands_path_ = work + "/ftp-commands.log";
  transfers_path_ = work + "/ftp-transfers.log";
  std::string log_path = work + "/ftp-server.log";
  int log =
      ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // This pipe becomes the server's stdout. No port is passed in the arguments; the one it listens
  // on comes back this way.
  int ready[2];
  if (log < 0 || ::pipe2(ready, O_CLOEXEC) != 0) {
    *why = std::string("no pipe or log: ") + std::strerror(errno);
    return false;
  }
  std::vector<std::string> argv = {
      kPython, VQRVFY_FTP_TEST_SERVER, "--dir", dir, "--user", user,
      "--password", password, "--commands", commands_path_,
      "--retr", kRetr[int(options.retr)]};
  if (options.echo_password_on_530 != Echo::kNone) {
    argv.push_back(std::string("--echo-password-on-530=") +
                   kEcho[int(options.echo_password_on_530)]);
  }
  if (options.may_delete) argv.push_back("--may-delete");
  if (options.may_write) argv.push_back("--may-write");
  argv.insert(argv.end(), {"--stor", kStor[int(options.stor)], "--drop-after",
                           std::to_string(options.drop_after), "--hash",
                           kHash[int(options.hash)], "--greet-421",
                           std::to_string(options.greet_421), "--transfers",
                           transfers_path_});
  // Switches without a value: each is passed only when its option is set.
  const std::pair<bool, const char*> flags[] = {
      {options.no_size, "--no-size"},         {options.no_mlst, "--no-mlst"},
      {options.wrong_size, "--wrong-size"},   {options.refuse_rename, "--refuse-rename"},
      {options.refuse_dele, "--refuse-dele"},
      {options.lose_rename_reply, "--lose-rename-reply"}};
  for (const auto& [on, flag] : flags) {
    if (on) argv.push_back(flag);
  }
  // The write end is closed here right after, so a server that dies early makes the read below
  // return 0 instead of using up the whole wait.
  pid_ = Spawn(argv, -1, ready[1], log, why);
  ::close(ready[1]);
  ::close(log);

  // The server writes "PORT <n>" once it listens.
  std::string line;
  // Reads on until the line end, because the text may come in pieces: "PORT 21" followed by "21\n"
  // would give port 21 if parsed too soon. The time limit applies to each wait for more, not to
  // their sum.
  pollfd p{ready[0], POLLIN, 0};
  while (pid_ > 0 && line.find('\n') == std::string::npos &&
         ::poll(&p, 1, kStartWaitMs) > 0) {
    char buf[64];
    ssize_t n = ::read(ready[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, size_t(n));
  }
  ::close(ready[0]);
  if (pid_ <= 0 || std::sscanf(line.c_str(), "PORT %d", &port_) != 1) {
    StopProcess(&pid_);
    // A reason already given by Spawn is kept. The log is quoted only when *why is still empty, so
    // callers should pass in an empty string.
    if (why->empty()) {
      *why = "pyftpdlib did not start (apt-get install python3-pyftpdlib): " +
             Slurp(log_path);
    }
    return false;
  }
  return true;
}

void PyFtpServer::Stop() { StopProcess(&pid_); }

std::string PyFtpServer::url() const {
  return "ftp://127.0.0.1:" + std::to_string(port_) + "/";
}

std::string PyFtpServer::Commands() const { return Slurp(commands_path_); }

std::string PyFtpServer::Transfers() const { return Slurp(transfers_path_); }

// --- pure-ftpd

std::string PureFtpServer::Unavailable() {
  // An empty result means the server can run. Start relies on these checks, for instance when it
  // uses the entry of 'nobody' without a null test.
  if (::access(kPureFtpd, X_OK) != 0 || ::access(kPurePw, X_OK) != 0) {
    return "pure-ftpd is not installed (apt-get install pure-ftpd)";
  }
  if (::access(kOpenssl, X_OK) != 0) {
    return "openssl is not installed (apt-get install openssl)";
  }
  if (::geteuid() != 0) return "pure-ftpd needs root to serve a virtual user";
  if (::getpwnam("nobody") == nullptr)
    return "no user 'nobody' to serve files as";
  return "";
}

bool PureFtpServer::Start(const std::string& work, const std::string& dir,
                          const std::string& user, const std::string& password,
                          std::string* why) {
  *why = Unavailable();
  if (!why->empty()) return false;
  // Its files are served as 'nobody', which must reach them.
  ::chmod(work.c_str(), 0755);
  ::chmod(dir.c_str(), 0755);

  certificate_ = work + "/cert.pem";
  const std::string key = work + "/key.pem", both = work + "/pure.pem";
  if (!MakeCertificate(work, why)) return false;
  // The -2 option below takes one file, so key and certificate are joined.
  WriteText(both, Slurp(key) + Slurp(certificate_));

  // A SHA-512 crypt hash: pure-pw's own hashing takes seconds.
  std::string hash;
  if (!CryptHash(password, &hash, why)) return false;
  const passwd* nobody = ::getpwnam("nobody");
  const std::string users = work + "/pure.passwd", db = work + "/pure.pdb";
  // One record of name, hash, uid, gid and home, with the remaining fields empty. The "/./" after
  // the folder marks where pure-ftpd confines the user.
  WriteText(users, user + ":" + hash + ":" + std::to_string(nobody->pw_uid) +
                       ":" + std::to_string(nobody->pw_gid) + "::" + dir +
                       "/./::::::::::::\n");
  // The server does not read the text file: pure-pw compiles it into the database named in the
  // "puredb:" argument.
  if (!RunProgram({kPurePw, "mkdb", db, "-f", users}, "", nullptr, why)) {
    return false;
  }

  std::string log_path = work + "/pure-ftpd.log";
  int log =
      ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  port_ = UnusedPort();
  // -Y 2: TLS before the login; -E: no anonymous; -A: chroot; -H: no DNS.
  pid_ = Spawn({kPureFtpd, "-S", "127.0.0.1," + std::to_string(port_), "-l",
                "puredb:" + db, "-Y", "2", "-2", both, "-E", "-A", "-H"},
               -1, log, log, why);
  // The child writes to its own copy of the descriptor, so the parent's can go.
  if (log >= 0) ::close(log);
  return Listening(&pid_, port_, "pure-ftpd", log_path, why);
}

void PureFtpServer::Stop() { StopProcess(&pid_); }

std::string UnpackedServersDir() {
  const char* dir = std::getenv("VQRVFY_FTP_SERVERS_DIR");
  // A variable that is set but empty counts as unset.
  return dir != nullptr && *dir != '\0' ? dir : "/opt/vqrvfy-ftp-servers";
}

bool MakeCertificate(const std::string& work, std::string* why) {
  // Writes key.pem and cert.pem into work, names the callers rely on. -nodes leaves the key
  // without a passphrase, so a server can load it unattended. The address is also given as a
  // subjectAltName, which is what clients match when they connect to an IP address. Two days
  // suffice, as each start makes a new pair.
  return RunProgram({kOpenssl, "req", "-x509", "-newkey", "ec", "-pkeyopt",
                     "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", work + "/key.pem",
                     "-out", work + "/cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1",
                     "-addext", "subjectAltName=IP:127.0.0.1"},
                    "", nullptr, why);
}

std::string PureFtpServer::url() const {
  return "ftp://127.0.0.1:" + std::to_string(port_) + "/";
}

// --- vsftpd

namespace {

// path must begin with '/': "/usr/sbin/vsftpd" becomes "/opt/vqrvfy-ftp-servers/usr/sbin/vsftpd"
// with the default folder.
std::string Unpacked(const std::string& path) { return UnpackedServersDir() + path; }

// Why an unpacked server cannot run here; "" when it can.
std::string UnpackedUnavailable(const std::string& binary, const std::string& name) {
  if (::access(binary.c_str(), X_OK) != 0) {
    return name + " is not unpacked at " + binary + " (bash scripts/unpack_servers.sh)";
  }
  if (::access(kOpenssl, X_OK) != 0) return "openssl is not installed (apt-get install openssl)";
  if (::geteuid() != 0) return name + " needs root to serve a local user";
  if (::getpwnam("nobody") == nullptr) return "no user 'nobody' to serve files as";
  return "";
}

// The local account vsftpd logs in: made once, its home '/' (vsftpd goes
// there before the folder it serves), its password set on each start.
bool LocalUser(const char* user, const std::string& password, std::string* why) {
  if (::getpwnam(user) == nullptr) {
    std::string ignored;
    // Another test may make it at the same time: what counts is that it is there.
    RunProgram({"/usr/sbin/useradd", "-M", "-d", "/", "-s", "/usr/sbin/nologin", user}, "",
               nullptr, &ignored);
    if (::getpwnam(user) == nullptr) {
      *why = std::string("cannot make the local user ") + user + ": " + ignored;
      return false;
    }
  }
  // chpasswd reads "name:password" lines from stdin. It runs for an existing account too, so the
  // password is the one this start was given.
  return RunProgram({"/usr/sbin/chpasswd"}, std::string(user) + ":" + password + "\n",
                    nullptr, why);
}

}  // namespace

std::string VsFtpServer::Unavailable() {
  return UnpackedUnavailable(Unpacked("/usr/sbin/vsftpd"), "vsftpd");
}

bool VsFtpServer::Start(const std::string& work, const std::string& dir,
                        const std::string& password, std::string* why) {
  *why = Unavailable();
  if (!why->empty()) return false;
  // LocalUser has to succeed before the lookup below, which relies on the account being there.
  if (!LocalUser(kUser, password, why) || !MakeCertificate(work, why)) return false;
  const passwd* user = ::getpwnam(kUser);
  ::chmod(work.c_str(), 0755);
  // Logged-in users act as this account, so it must own the folder to store files in it.
  if (::chown(dir.c_str(), user->pw_uid, user->pw_gid) != 0) {
    *why = "cannot give " + dir + " to " + kUser + ": " + std::strerror(errno);
    return false;
  }
  certificate_ = work + "/cert.pem";
  log_path_ = work + "/vsftpd.log";
  // vsftpd confines its unprivileged helper process to the empty folder, named below as
  // secure_chroot_dir.
  const std::string empty = work + "/vsftpd-empty", config = work + "/vsftpd.conf";
  ::mkdir(empty.c_str(), 0755);
  port_ = UnusedPort();
  // background=NO keeps vsftpd in the foreground, so that pid_ is the listening server and Stop
  // reaches it. Both force_local settings require TLS, for the login and for the data connections.
  WriteText(config,
            "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" + std::to_string(port_) +
                "\nbackground=NO\nanonymous_enable=NO\nlocal_enable=YES\n"
                "write_enable=YES\nlocal_umask=022\nlocal_root=" + dir +
                "\nchroot_local_user=YES\nallow_writeable_chroot=YES\n"
                "ssl_enable=YES\nforce_local_logins_ssl=YES\nforce_local_data_ssl=YES\n"
                "ssl_ciphers=HIGH\n"
                "rsa_cert_file=" + certificate_ + "\nrsa_private_key_file=" + work +
                "/key.pem\nseccomp_sandbox=NO\nsecure_chroot_dir=" + empty +
                "\nftp_username=nobody\nnopriv_user=nobody\npam_service_name=vsftpd\n"
                "xferlog_enable=YES\nlog_ftp_protocol=YES\nvsftpd_log_file=" + log_path_ +
                "\n");
  // TLS 1.2 only: vsftpd 3.0.3 on TLS 1.3 now and then loses the end of an
  // upload (426 "Failure reading network stream"), which a send proves and
  // resumes, but which would make a test of the plain path a game of chance.
  const std::string tls12 = work + "/vsftpd-openssl.cnf";
  WriteText(tls12,
            "openssl_conf = conf\n[conf]\nssl_conf = ssl\n[ssl]\nsystem_default = tls\n"
            "[tls]\nMinProtocol = TLSv1.2\nMaxProtocol = TLSv1.2\n");
  // Output of the start goes here, apart from the protocol log that Log() reads, and is what
  // Listening quotes on failure.
  const std::string out_path = work + "/vsftpd.out";
  int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // OPENSSL_CONF is set for the child alone, so the TLS limit does not touch the client in this
  // process.
  pid_ = Spawn({Unpacked("/usr/sbin/vsftpd"), config}, -1, out, out, why,
               {"OPENSSL_CONF=" + tls12});
  if (out >= 0) ::close(out);
  return Listening(&pid_, port_, "vsftpd", out_path, why);
}

void VsFtpServer::Stop() { StopProcess(&pid_); }

std::string VsFtpServer::url() const {
  return "ftp://127.0.0.1:" + std::to_string(port_) + "/";
}

std::string VsFtpServer::Log() const { return Slurp(log_path_); }

// --- proftpd

std::string ProFtpServer::Unavailable() {
  std::string why = UnpackedUnavailable(Unpacked("/usr/sbin/proftpd"), "proftpd");
  // The configuration loads mod_digest by name, so proftpd could not start without it.
  if (why.empty() && ::access(Unpacked("/usr/lib/proftpd/mod_digest.so").c_str(), R_OK) != 0) {
    why = "proftpd's mod_digest.so is not unpacked (bash scripts/unpack_servers.sh)";
  }
  return why;
}

bool ProFtpServer::Start(const std::string& work, const std::string& dir,
                         const std::string& user, const std::string& password,
                         std::string* why) {
  *why = Unavailable();
  if (!why->empty()) return false;
  std::string hash;
  if (!CryptHash(password, &hash, why)) return false;
  const passwd* nobody = ::getpwnam("nobody");
  ::chmod(work.c_str(), 0755);
  // The server runs as 'nobody', which must own the folder to store uploads there.
  if (::chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
    *why = "cannot give " + dir + " to nobody: " + std::strerror(errno);
    return false;
  }
  const std::string users = work + "/proftpd.passwd", config = work + "/proftpd.conf";
  const std::string ids = std::to_string(nobody->pw_uid) + ":" + std::to_string(nobody->pw_gid);
  // A passwd-style line whose home is the served folder, which "DefaultRoot ~" then makes the
  // user's root. /bin/false is not a valid login shell, hence "RequireValidShell off". The file is
  // closed to others next, since proftpd refuses a user file that everyone can read.
  WriteText(users, user + ":" + hash + ":" + ids + "::" + dir + ":/bin/false\n");
  ::chmod(users.c_str(), 0600);
  port_ = UnusedPort();
  const std::string log_path = work + "/proftpd.log";
  WriteText(config,
            "ServerType standalone\nDefaultAddress 127.0.0.1\nSocketBindTight on\n"
            "UseIPv6 off\nPort " + std::to_string(port_) +
                "\nUser nobody\nGroup nogroup\nModulePath " + Unpacked("/usr/lib/proftpd") +
                "\nLoadModule mod_digest.c\nPidFile " + work + "/proftpd.pid\n"
                "ScoreboardFile " + work + "/proftpd.scoreboard\nSystemLog " + log_path +
                "\nTransferLog NONE\nWtmpLog off\nAuthOrder mod_auth_file.c\n"
                "AuthUserFile " + users + "\nRequireValidShell off\nDefaultRoot ~\n"
                "DelayEngine off\nUseReverseDNS off\nAllowOverwrite on\nUmask 022\n"
                "DigestEngine on\n");
  // The server's SystemLog is this same file. Appending keeps its log lines and its stdout and
  // stderr from overwriting each other.
  int out = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // -n keeps proftpd from going into the background, so pid_ stays the id of the server itself.
  pid_ = Spawn({Unpacked("/usr/sbin/proftpd"), "-n", "-c", config}, -1, out, out, why);
  if (out >= 0) ::close(out);
  return Listening(&pid_, port_, "proftpd", log_path, why);
}

void ProFtpServer::Stop() { StopProcess(&pid_); }

std::string ProFtpServer::url() const {
  return "ftp://127.0.0.1:" + std::to_string(port_) + "/";
}

}  // namespace vqrvfy::test
