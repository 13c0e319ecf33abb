"""Helpers for the tests of the vqrvfy command: working folders with real
settings, FEIN tables and data files, runs of the real binary, and its JSON
output checked against the published schemas."""

import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

VQRVFY = os.environ.get("VQRVFY_BIN", "")
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HOST_EXAMPLE = os.environ.get("VQRVFY_HOST_EXAMPLE", "")

# The provider of the test folders and its line in the FEIN table.
FTP_ID = "PROV0001"
FEIN = "123456789"
SUFFIX = "01"
TABLE_LINES = ["OTHER001 987654321 00", f"{FTP_ID} {FEIN} {SUFFIX}",
               "ACME0042 345678901 02"]
TABLE_NAME = "'QDA.PZELKVQR.CLNC'"

# Settings fields (offset, width) of FTPQDA.CFG, as documented.
SETTINGS_SIZE = 2721
SETTINGS_FIELDS = {
    "ftp-id": (2265, 8), "header-text-1": (2281, 40),
    "header-text-2": (2321, 40), "fein": (2400, 9), "fein-suffix": (2409, 2),
    "header-code": (2411, 9),
    **{f"file-type-{n}": (30 * (n - 1), 30) for n in range(1, 7)},
}
SETTINGS = {"ftp-id": FTP_ID, "header-text-1": "ACME HEALTH PLAN",
            "header-text-2": "CLAIMS", "header-code": "QDA000042"}


def in_ci():
    """True in a CI run (the environment variable CI is true, 1, yes or on)."""
    return os.environ.get("CI", "").strip().lower() in ("true", "1", "yes", "on")


def skip_or_fail_in_ci(reason):
    """For a test or class that cannot run on this machine: skipped on a
    developer's machine, failed in CI, where a skipped test would leave the
    run green with the test gone."""
    if in_ci():
        raise AssertionError(f"{reason} (CI={os.environ['CI']}: a test that "
                             "cannot run fails instead of skipping)")
    raise unittest.SkipTest(reason)


# The schema of what each command prints with --json, in docs/schemas/; what
# is printed before a command (--help, --version, a usage error) has its own.
SCHEMAS = os.path.join(ROOT, "docs", "schemas")
COMMAND_SCHEMAS = {"verify": "verify.schema.json", "inspect": "inspect.schema.json",
                   "settings": "settings.schema.json", "config": "config.schema.json",
                   "submit": "submit.schema.json", "receipts": "receipts.schema.json"}
# The schemas of the files the command keeps for scripts: a receipt in
# RECEIPTS/, a line of RECEIPTS/ledger.jsonl.
FILE_SCHEMAS = ["receipt.schema.json", "ledger.schema.json"]
NO_COMMAND_SCHEMA = "vqrvfy.schema.json"
JSONSCHEMA_MISSING = ("python3-jsonschema is not installed: the JSON outputs are not "
                      "checked against docs/schemas (apt-get install python3-jsonschema)")


def wants_json(args):
    """Whether the command prints JSON for these arguments: --json (or
    --json=...) anywhere before a "--"."""
    for a in map(os.fsdecode, args):
        if a == "--":
            return False
        if a == "--json" or a.startswith("--json="):
            return True
    return False


def command_word(args):
    """The command these arguments name, read as the command line reads
    them: the first word that is no option (-C and --directory take the next
    argument); None when there is none."""
    args = [os.fsdecode(a) for a in args]
    i = 0
    while i < len(args):
        a = args[i]
        if a == "--":
            return args[i + 1] if i + 1 < len(args) else None
        if a in ("-C", "--directory"):
            i += 2
        elif len(a) >= 2 and a.startswith("-"):
            i += 1
        else:
            return a
    return None


def schema_name(args):
    return COMMAND_SCHEMAS.get(command_word(args), NO_COMMAND_SCHEMA)


def load_schema(name):
    with open(os.path.join(SCHEMAS, name), encoding="utf-8") as f:
        return json.load(f)


_validators = {}
_told_missing = []


def need_jsonschema():
    """The jsonschema module; a test that needs it skips without it (fails in
    CI)."""
    try:
        import jsonschema
    except ImportError:
        skip_or_fail_in_ci(JSONSCHEMA_MISSING)
    return jsonschema


def shape_errors(name, out):
    """Where the object `out` departs from the schema file `name`: one line
    per error, none when it fits. Without jsonschema nothing is checked (said
    once on stderr; in CI that is a failure)."""
    if name not in _validators:
        try:
            import jsonschema
        except ImportError:
            if in_ci():
                skip_or_fail_in_ci(JSONSCHEMA_MISSING)
            if not _told_missing:
                _told_missing.append(True)
                print(JSONSCHEMA_MISSING, file=sys.stderr)
            return []
        _validators[name] = jsonschema.Draft202012Validator(load_schema(name))
    errors = [line for e in _validators[name].iter_errors(out) for line in explained(e)]
    if out and isinstance(out, dict) and next(iter(out)) != "schema_version":
        errors.append(f"the first key is {next(iter(out))!r}, not 'schema_version'")
    return errors


def explained(error):
    """A schema error as lines that say where and why. A oneOf that no shape
    fits says only that: the errors of the shape that came nearest (of the
    value's type, fewest errors, the deepest) say why."""
    if error.validator == "oneOf" and error.context:
        by_shape = {}
        for e in error.context:
            by_shape.setdefault(e.relative_schema_path[0], []).append(e)

        def distance(errors):
            other_type = any(e.validator == "type" and not e.relative_path for e in errors)
            deepest = max(len(e.relative_path) for e in errors)
            return (other_type, len(errors), -deepest)
        nearest = min(by_shape.values(), key=distance)
        return [line for e in nearest for line in explained(e)]
    where = "/".join(map(str, error.absolute_path)) or "the object"
    return [f"{where}: {error.message}"]


def once_each(pairs):
    """A JSON object whose keys are each there once; a second one would
    hide the first from every reader."""
    keys = [k for k, _ in pairs]
    twice = sorted({k for k in keys if keys.count(k) > 1})
    if twice:
        raise ValueError(f"keys given twice: {twice}")
    return dict(pairs)


def check_json_output(args, stdout):
    """What vqrvfy printed on stdout with these arguments (its own, without
    the binary) as the object it is, checked: one JSON object on one line,
    valid UTF-8, "schema_version" its first key, in the shape the schema of
    the command that printed it gives. AssertionError where it is not."""
    text = stdout.decode("utf-8") if isinstance(stdout, bytes) else stdout
    if text.count("\n") != 1 or not text.endswith("\n"):
        raise AssertionError(f"vqrvfy {args}: not one line of JSON: {text!r}")
    try:
        out = json.loads(text, object_pairs_hook=once_each)
    except ValueError as e:
        raise AssertionError(f"vqrvfy {args}: not JSON ({e}): {text!r}") from e
    if not isinstance(out, dict) or not out:
        raise AssertionError(f"vqrvfy {args}: not a JSON object: {text!r}")
    name = schema_name(args)
    errors = shape_errors(name, out)
    if errors:
        raise AssertionError(f"vqrvfy {args}: the output does not fit {name}: "
                             + "; ".join(errors) + f"\n{text}")
    return out


def command_args(argv):
    """The arguments vqrvfy itself was given in a command line that starts
    it (directly, through setpriv or env): those after the binary."""
    binary = os.path.basename(VQRVFY)
    for i, a in enumerate(argv):
        if os.path.basename(os.fsdecode(a)) == binary:
            return list(argv[i + 1:])
    raise AssertionError(f"no {binary} in {argv}")


NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


def second_user_command():
    """How to start vqrvfy as the user nobody (setpriv): the command line,
    and a folder to remove afterwards (or None). Where the build is closed
    to nobody, the binary and the library are copied where everyone may run
    them. Skips (fails in CI) without root or setpriv."""
    if os.geteuid() != 0 or not shutil.which("setpriv"):
        skip_or_fail_in_ci("a second user needs root and setpriv")
    command = NOBODY + [VQRVFY]
    # Asked from "/", as the runs are made from folders of their own: the
    # build's RUNPATH may name the current folder too.
    reachable = subprocess.run(command + ["--version"], stdin=subprocess.DEVNULL,
                               capture_output=True, cwd="/").returncode == 0
    if reachable:
        return command, None
    copy = tempfile.mkdtemp(prefix="vq-bin-")
    os.chmod(copy, 0o755)
    for f in [VQRVFY, *glob.glob(os.path.join(os.path.dirname(VQRVFY), "libvqrvfy.so*"))]:
        shutil.copy2(f, copy)
    return NOBODY + ["env", "LD_LIBRARY_PATH=" + copy,
                     os.path.join(copy, os.path.basename(VQRVFY))], copy


def transfer_header():
    return " " * 13 + "H" + " " * 234


def transfer_data(i):
    return f"M{i:012d}D{'CLAIM %06d' % i:<30}".ljust(248)


def transfer_trailer(count):
    return " " * 13 + "T" + f"{count:08d}" + " " * 226


def result_record(kind, i=0, count=None):
    """A 300-character result record: type at 20, a trailer's count at 21."""
    body = f"R{i:019d}" + kind
    if count is not None:
        body += f"{count:08d}"
    return body.ljust(300)


def lines_bytes(records):
    return b"".join(r.encode("latin-1") + b"\r\n" for r in records)


def transfer_file(n, header=True, trailer=True, trailer_count=None):
    records = [transfer_header()] if header else []
    records += [transfer_data(i) for i in range(1, n + 1)]
    if trailer:
        stated = n + 2 if trailer_count is None else trailer_count
        records.append(transfer_trailer(stated))
    return records


NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


class AsSecondUser:
    """For a test class whose runs are the user nobody's (setpriv):
    cls.command starts vqrvfy as nobody (second_user_command)."""

    @classmethod
    def setUpClass(cls):
        cls.command, cls.copy = second_user_command()

    @classmethod
    def tearDownClass(cls):
        if cls.copy:
            shutil.rmtree(cls.copy, ignore_errors=True)


SHA_STAGED = "a" * 64
SHA_DATA = "b" * 64
SEND_URL = "ftp://prov@127.0.0.1:2121/incoming/ZELKIFTP.TRN"


def sample_receipt(attempt, ended, data_path="/abs/in.trn", url=SEND_URL, sha=SHA_STAGED):
    """A receipt as vqrvfy submit writes it to RECEIPTS/ID.json (its keys in
    order, docs/schemas/receipt.schema.json): proven by size and SHA-256."""
    return {
        "schema_version": 1, "id": attempt, "started": ended[:-3] + "00Z", "ended": ended,
        "data_file": {"path": data_path, "size": 2480, "sha256": SHA_DATA},
        "staged_file": {"path": "/abs/work/UPLOAD/ZELKIFTP.TRN", "size": 2500,
                        "records": 10, "sha256": sha},
        "module": {"result": "U", "summary": ["10 records"], "log": ["entry"]},
        "target": {"method": "ftp", "scheme": "ftp", "host": "127.0.0.1", "port": 2121,
                   "folder": "incoming/", "user": "prov", "url": url},
        "remote": "ZELKIFTP.TRN", "temporary": "ZELKIFTP.TRN.vqrvfy-1a2b3c4d.tmp",
        "tls": {"version": "TLSv1.3", "cipher": "TLS_AES_256_GCM_SHA384"},
        "proof": "size and SHA-256 from the server",
        "bytes_sent": 2500, "sha256_sent": sha, "server_size": 2500, "server_sha256": sha,
        "attempts": 1, "server_replies": ["213 2500", "250 Rename successful."],
    }


def ledger_line(event, attempt, time, **rest):
    """A line of RECEIPTS/ledger.jsonl: the four keys every line opens with,
    then the event's own (docs/schemas/ledger.schema.json)."""
    return {"schema_version": 1, "event": event, "attempt": attempt, "time": time, **rest}


def start_line(attempt, time, data_file="/abs/in.trn", target=SEND_URL):
    return ledger_line("start", attempt, time, data_file=data_file, staged_sha256=SHA_STAGED,
                       size=2500, target=target, remote="ZELKIFTP.TRN",
                       temporary="ZELKIFTP.TRN.vqrvfy-1a2b3c4d.tmp", no_rename=False)


def end_line(attempt, time, outcome, reason=None):
    proven = outcome == "proven"
    return ledger_line("end", attempt, time, outcome=outcome,
                       sent=proven or outcome == "sent, not proven", proven=proven,
                       receipt=attempt if proven else None, reason=reason)


def write_receipts(folder, receipts=(), ledger=()):
    """Writes RECEIPTS/ in `folder` as a submit would have left it: the
    receipts (as ID.json) and the ledger's lines (objects, or text as it
    is). Returns the RECEIPTS path."""
    receipts_dir = os.path.join(folder, "RECEIPTS")
    os.makedirs(receipts_dir, exist_ok=True)
    os.chmod(receipts_dir, 0o755)
    for r in receipts:
        with open(os.path.join(receipts_dir, r["id"] + ".json"), "w", encoding="utf-8") as f:
            f.write(json.dumps(r, ensure_ascii=False) + "\n")
    if ledger:
        with open(os.path.join(receipts_dir, "ledger.jsonl"), "a", encoding="utf-8") as f:
            for line in ledger:
                f.write((line if isinstance(line, str) else json.dumps(line)) + "\n")
    return receipts_dir


class Workspace:
    """A working folder of its own: FTPQDA.CFG, FEIN/ and data files."""

    def __init__(self, settings=True, table=True):
        # Short paths: the module's paths must fit 100-character fields.
        self.root = tempfile.mkdtemp(prefix="vq-")
        self.dir = os.path.join(self.root, "w")
        os.mkdir(self.dir)
        if settings:
            self.run("settings", "init", *self.settings_args(SETTINGS),
                     check=True)
        if table:
            self.write_table(TABLE_LINES)

    @staticmethod
    def settings_args(fields):
        args = []
        for name, value in fields.items():
            args += [f"--{name}", value]
        return args

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def write_table(self, lines):
        os.makedirs(self.path("FEIN"), exist_ok=True)
        with open(self.path("FEIN", TABLE_NAME), "wb") as f:
            f.write(lines_bytes(lines))

    def write(self, name, records):
        with open(self.path(name), "wb") as f:
            f.write(lines_bytes(records))
        return name

    def read(self, *parts):
        with open(self.path(*parts), "rb") as f:
            return f.read()

    def run(self, *args, env=None, check=False, cwd=None, timeout=120,
            stdout=subprocess.PIPE, command=None):
        """Runs vqrvfy with no terminal; env values of None are unset.
        command: how to start it, in place of [VQRVFY] (as another user,
        say)."""
        full_env = dict(os.environ)
        full_env.pop("VQRVFY_FTP_PASSWORD", None)
        full_env.pop("NETRC", None)
        full_env["VQRVFY_PAUSE_MS"] = "0"
        full_env["VQRVFY_DISPLAY"] = "log"
        full_env["HOME"] = self.root  # no netrc of the machine's user
        full_env.update(env or {})
        full_env = {k: v for k, v in full_env.items() if v is not None}
        done = subprocess.run([*(command or [VQRVFY]), *args], cwd=cwd or self.dir,
                              env=full_env, stdin=subprocess.DEVNULL,
                              stdout=stdout, stderr=subprocess.PIPE,
                              timeout=timeout)
        if check and done.returncode != 0:
            raise AssertionError(
                f"vqrvfy {args} ended {done.returncode}: {done.stderr!r}")
        # Every JSON output a test sees is checked against its schema,
        # whatever the test reads from it.
        if wants_json(args) and done.stdout:
            check_json_output(list(args), done.stdout)
        return done

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


FTP_SERVER = r"""
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
served, user, password, log = sys.argv[1:5]

class Handler(FTPHandler):
    # Every connection and every command line, as the server received it.
    def on_connect(self):
        with open(log, "a") as f:
            f.write("CONNECT\n")

    def pre_process_command(self, line, cmd, arg):
        with open(log, "a") as f:
            f.write(repr(line) + "\n")
        return super().pre_process_command(line, cmd, arg)

auth = DummyAuthorizer()
auth.add_user(user, password, served, perm="elr")
auth.add_anonymous(served, perm="elr")
Handler.authorizer = auth
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever(timeout=0.5)
"""


class FtpServer:
    """A real FTP server on the loopback (pyftpdlib) serving the FEIN table
    to one user and to anonymous logins; it logs what it receives."""

    USER, PASSWORD = "prov", "s3cret-word"

    def __init__(self):
        try:
            import pyftpdlib  # noqa: F401
        except ImportError:
            skip_or_fail_in_ci("pyftpdlib is not installed "
                               "(apt-get install python3-pyftpdlib)")
        self.served = tempfile.mkdtemp(prefix="vq-ftp-")
        self.log = os.path.join(self.served, "commands.log")
        with open(os.path.join(self.served, TABLE_NAME), "wb") as f:
            f.write(lines_bytes(TABLE_LINES))
        self.process = subprocess.Popen(
            ["/usr/bin/python3", "-c", FTP_SERVER, self.served, self.USER,
             self.PASSWORD, self.log],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.port = int(self.process.stdout.readline())
        self.url = f"ftp://127.0.0.1:{self.port}/"

    def received(self):
        """What the server has received so far, one entry per line."""
        try:
            with open(self.log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def forget(self):
        if os.path.exists(self.log):
            os.remove(self.log)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        shutil.rmtree(self.served, ignore_errors=True)


SERVER_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ftp_test_server.py")
# The login the upload server takes.
USER, PASSWORD = "prov", "s3cret-send-word"


class UploadServer:
    """tests/ftp_test_server.py on 127.0.0.1: a folder the user may write,
    misbehaving as `flags` ask; it also serves the FEIN table."""

    def __init__(self, *flags):
        try:
            import pyftpdlib  # noqa: F401
        except ImportError:
            skip_or_fail_in_ci("pyftpdlib is not installed (apt-get install python3-pyftpdlib)")
        self.dir = tempfile.mkdtemp(prefix="vq-served-")
        self.log = self.dir + ".commands"
        self.transfers = self.dir + ".transfers"
        with open(os.path.join(self.dir, TABLE_NAME), "wb") as f:
            f.write(lines_bytes(TABLE_LINES))
        env = dict(os.environ, SERVED_PASSWORD=PASSWORD)
        self.process = subprocess.Popen(
            ["/usr/bin/python3", SERVER_SCRIPT, "--dir", self.dir, "--user", USER,
             "--password-env", "SERVED_PASSWORD", "--commands", self.log, "--may-write",
             "--transfers", self.transfers, *flags],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
        self.port = int(self.process.stdout.readline().split()[1])
        self.url = f"ftp://127.0.0.1:{self.port}/"

    def files(self):
        return sorted(n for n in os.listdir(self.dir) if n != TABLE_NAME)

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.process.stdout.close()
        shutil.rmtree(self.dir, ignore_errors=True)
        for f in (self.log, self.transfers):
            if os.path.exists(f):
                os.remove(f)
