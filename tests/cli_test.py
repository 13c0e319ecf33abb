#!/usr/bin/env python3
"""The vqrvfy command as operators and scripts run it: outcomes and exit
statuses, --json, usage errors, settings, passwords, long names."""

import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_support import (FEIN, FTP_ID, SETTINGS, SETTINGS_FIELDS,  # noqa: E402
                         SETTINGS_SIZE, SUFFIX, TABLE_LINES, TABLE_NAME,
                         Workspace, lines_bytes, result_record,
                         skip_or_fail_in_ci, transfer_file)

N = 25  # data records in the transfer files below


def result_file(n, stated=None):
    records = [result_record("H")]
    records += [result_record("D", i) for i in range(1, n + 1)]
    records.append(result_record("T", n + 1, n + 2 if stated is None else stated))
    return records


# name, records, extra arguments, result code, exit status, staged records,
# header inserted, trailer generated, words of the error the operator saw.
OUTCOMES = [
    ("whole file", transfer_file(N), [], "U", 0, N + 2, False, False, None),
    ("no header", transfer_file(N, header=False, trailer_count=N + 1), [],
     "U", 0, N + 2, True, False, None),
    ("no trailer", transfer_file(N, trailer=False), [], "U", 0, N + 2,
     False, True, None),
    ("neither", transfer_file(N, header=False, trailer=False), [], "U", 0,
     N + 2, True, True, None),
    ("trailer counts the data only", transfer_file(N, trailer_count=N), [],
     "E", 1, None, None, None, "VQR record count in trailer does not equal"),
    ("empty file", [], [], "E", 1, None, None, None,
     "EOF upon reading VQR Transfer file!\r\n\r\nReturn Code: 10"),
    ("file type 2 is not verified", transfer_file(N), ["--file-type", "2"],
     " ", 0, None, None, None, None),
    ("result file", result_file(N), ["--result"], " ", 0, None, None, None,
     None),
    ("result file, count differs", result_file(N, stated=N), ["--result"],
     "E", 1, None, None, None, None),
]


class OutcomeTest(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()

    def tearDown(self):
        self.ws.close()

    def verify_json(self, name, args=()):
        done = self.ws.run("verify", "--json", *args, name)
        return done, json.loads(done.stdout)

    def test_outcomes(self):
        for (case, records, args, result, status, staged, header, trailer,
             error) in OUTCOMES:
            with self.subTest(case):
                name = self.ws.write("DATA.TRN", records)
                done, out = self.verify_json(name, args)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertEqual(out["result"], result)
                self.assertEqual(out["exit_status"], status)
                # The text form ends the same way.
                self.assertEqual(self.ws.run("verify", *args, name).returncode,
                                 status)
                if error is None:
                    self.assertEqual(out["errors"], [])
                else:
                    self.assertEqual(len(out["errors"]), 1)
                    self.assertIn(error, out["errors"][0])
                if staged is None:
                    self.assertIsNone(out["staged_check"])
                    self.assertIsNone(out["upload_file"])
                    continue
                check = out["staged_check"]
                self.assertTrue(check["ok"], check["problems"])
                self.assertEqual(check["records"], staged)
                self.assertEqual(check["trailer_count"], f"{staged:08d}")
                self.assertEqual(check["header_inserted"], header)
                self.assertEqual(check["trailer_generated"], trailer)
                upload = self.ws.path("UPLOAD", "ZELKIFTP.TRN")
                self.assertEqual(out["upload_file"], upload)
                with open(upload, "rb") as f:
                    body = f.read()
                self.assertEqual(check["size"], len(body))
                self.assertEqual(check["sha256"], hashlib.sha256(body).hexdigest())

    def test_upload_file_carries_the_provider(self):
        name = self.ws.write("DATA.TRN", transfer_file(N))
        done, out = self.verify_json(name)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = self.ws.read("UPLOAD", "ZELKIFTP.TRN").split(b"\r\n")
        header, data, trailer = lines[0], lines[1], lines[-2]
        self.assertEqual(header[0:11], (FEIN + SUFFIX).encode())
        self.assertEqual(header[16:24], FTP_ID.encode())
        self.assertEqual(data[231:248], (FEIN + FTP_ID).encode())
        self.assertEqual(trailer[22:30], FTP_ID.encode())
        # One summary line and one log entry for the one trailer.
        self.assertEqual(len(out["summary"]), 1)
        self.assertIn(f"{N} data records submitted to QDA on", out["summary"][0])
        self.assertEqual([e["submitted"] for e in out["log"]], [f"{N:06d}"])

    def test_count_mismatch_leaves_a_file_that_must_not_be_sent(self):
        name = self.ws.write("DATA.TRN", transfer_file(N, trailer_count=N))
        done = self.ws.run("verify", name)
        self.assertEqual(done.returncode, 1)
        text = done.stdout.decode()
        self.assertIn("Result: 'E'", text)
        self.assertIn("VQR record count in trailer does not equal", text)
        self.assertIn("do not send it", text)
        # The log display showed the operator the same message.
        self.assertIn("Error!\nVQR record count in trailer does not equal",
                      done.stderr.decode())

    def test_provider_missing_from_the_table(self):
        self.ws.write_table([line for line in TABLE_LINES
                             if not line.startswith(FTP_ID)])
        done, out = self.verify_json(self.ws.write("DATA.TRN", transfer_file(N)))
        self.assertEqual(done.returncode, 1)
        self.assertIn(f'Provider FTP ID - "{FTP_ID}" was not found',
                      out["errors"][0])

    def test_without_server_folder_the_default_is_named(self):
        os.remove(self.ws.path("FEIN", TABLE_NAME))
        os.rmdir(self.ws.path("FEIN"))
        done, out = self.verify_json(self.ws.write("DATA.TRN", transfer_file(N)))
        self.assertEqual(done.returncode, 1)
        self.assertIn("Provider FEIN Table could not be downloaded",
                      out["errors"][0])
        self.assertTrue(any(self.ws.path("FEIN") in n for n in out["notes"]),
                        out["notes"])

    def test_server_given_as_a_folder_or_url(self):
        elsewhere = os.path.join(self.ws.root, "table dir")
        os.rename(self.ws.path("FEIN"), elsewhere)
        name = self.ws.write("DATA.TRN", transfer_file(N))
        for server in (elsewhere, "file://" + elsewhere.replace(" ", "%20")):
            with self.subTest(server):
                done, out = self.verify_json(name, ["--server", server])
                self.assertEqual(done.returncode, 0, out["errors"])

    def test_record_display_set_by_the_operator_is_kept(self):
        record = os.path.join(self.ws.root, "dialogs.jsonl")
        name = self.ws.write("DATA.TRN", [])
        done = self.ws.run("verify", "--json", name,
                           env={"VQRVFY_DISPLAY": "record:" + record})
        out = json.loads(done.stdout)
        with open(record) as f:
            recorded = [json.loads(line) for line in f]
        self.assertEqual([r["panel"] for r in recorded], ["FTPERROR"])
        self.assertEqual(out["errors"], [recorded[0]["message"]])

    def test_working_folder_given_with_C(self):
        name = self.ws.write("DATA.TRN", transfer_file(N))
        done = self.ws.run("-C", self.ws.dir, "verify", self.ws.path(name),
                           cwd=self.ws.root)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(os.path.exists(self.ws.path("UPLOAD", "ZELKIFTP.TRN")))


class ExamplesTest(unittest.TestCase):
    """The shipped example, as the demo runs it: a copy verifies to 'U'."""

    def test_example_data_verifies(self):
        examples = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "examples")
        ws = Workspace(settings=False, table=False)
        try:
            for name in ("FTPQDA.CFG", "SUBMISSION.TRN", "FEIN"):
                src = os.path.join(examples, name)
                if os.path.isdir(src):
                    shutil.copytree(src, ws.path(name))
                else:
                    shutil.copy(src, ws.path(name))
            done = ws.run("verify", "--json", "SUBMISSION.TRN")
            out = json.loads(done.stdout)
            self.assertEqual((done.returncode, out["result"]), (0, "U"), out)
            self.assertEqual(out["staged_check"]["records"], 302)
        finally:
            ws.close()


class NamesAndFoldersTest(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()

    def tearDown(self):
        self.ws.close()

    def test_long_folder_and_name_are_passed_under_a_short_name(self):
        deep = self.ws.path(*(["folder-with-a-long-name"] * 5))
        os.makedirs(deep)
        long_name = "A-RESULT-FILE-WITH-A-LONG-NAME.RES"
        with open(os.path.join(deep, long_name), "wb") as f:
            f.write(lines_bytes(result_file(N)))
        scratch = os.path.join(self.ws.root, "tmp")
        os.mkdir(scratch)
        done = self.ws.run("verify", "--result", os.path.join(deep, long_name),
                           env={"TMPDIR": scratch})
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(os.listdir(scratch), [], "scratch files left behind")

    def test_working_folder_too_long_is_refused_up_front(self):
        # A transfer run needs "<dir>/UPLOAD/ZELKIFTP.TRN[U]" in 100 characters.
        base = len(self.ws.dir) + 1
        long_dir = self.ws.path("d" * (80 - base))
        os.mkdir(long_dir)
        shutil_copy = self.ws.read("FTPQDA.CFG")
        with open(os.path.join(long_dir, "FTPQDA.CFG"), "wb") as f:
            f.write(shutil_copy)
        name = self.ws.write("DATA.TRN", transfer_file(N))
        done = self.ws.run("-C", long_dir, "verify", self.ws.path(name))
        self.assertEqual(done.returncode, 1)
        self.assertIn("at most 76", done.stderr.decode())
        self.assertFalse(os.path.exists(os.path.join(long_dir, "UPLOAD")))
        # A result file needs only "<dir>/UPLOAD": the same folder serves.
        res = self.ws.write("DATA.RES", result_file(N))
        done = self.ws.run("-C", long_dir, "verify", "--result", self.ws.path(res))
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_missing_file(self):
        done = self.ws.run("verify", "NO-SUCH.TRN")
        self.assertEqual(done.returncode, 1)
        self.assertIn("NO-SUCH.TRN", done.stderr.decode())
        self.assertEqual(done.stdout, b"")


# Arguments, and words of the reason given on stderr.
USAGE_ERRORS = [
    ([], "no command"),
    (["verify"], "needs the data file"),
    (["verify", "A.TRN", "B.TRN"], "is extra"),
    (["frobnicate"], "unknown command"),
    (["verify", "--bogus", "A.TRN"], "unknown option --bogus"),
    (["--server", "x", "verify", "A.TRN"], "options follow the command"),
    (["verify", "--file-type", "x", "A.TRN"], "one digit"),
    (["verify", "--file-type", "12", "A.TRN"], "one digit"),
    (["verify", "A.TRN", "--server"], "needs a value"),
    (["verify", "--json=yes", "A.TRN"], "takes no value"),
    (["verify", "--require-tls", "A.TRN"], "needs an ftp:// server"),
    (["verify", "--server", "http://host/", "A.TRN"], "ftp://, ftps:// or file://"),
    (["settings"], "needs an action"),
    (["settings", "frob"], "unknown settings action"),
    (["settings", "set"], "at least one field"),
    (["settings", "set", "--fein", "123456789"], "cannot be set"),
    (["settings", "show", "--force"], "belongs to 'settings init'"),
    (["settings", "set", "--header-code", "1234567890"], "holds 9"),
    (["settings", "set", "--header-text-1", "TAB\tINSIDE"], "printable ASCII"),
]

SECRET = "hunter2-secret"
# Every way of handing over a password as an argument.
PASSWORD_ARGUMENTS = [
    ["verify", f"--password={SECRET}", "A.TRN"],
    ["verify", "--password", SECRET, "A.TRN"],
    ["verify", f"--ftp-password={SECRET}", "A.TRN"],
    ["verify", f"--passwd={SECRET}", "A.TRN"],
    ["verify", "--user", f"bob:{SECRET}", "A.TRN"],
    ["verify", "--server", f"ftp://bob:{SECRET}@127.0.0.1/", "A.TRN"],
]


class UsageTest(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()
        self.ws.write("A.TRN", transfer_file(3))

    def tearDown(self):
        self.ws.close()

    def test_usage_errors(self):
        for args, words in USAGE_ERRORS:
            with self.subTest(args=args):
                before = self.ws.read("FTPQDA.CFG")
                done = self.ws.run(*args)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(words, done.stderr.decode())
                self.assertEqual(done.stdout, b"")
                self.assertEqual(self.ws.read("FTPQDA.CFG"), before)

    def test_password_as_argument_is_refused_and_never_repeated(self):
        for args in PASSWORD_ARGUMENTS:
            with self.subTest(args=args[1]):
                done = self.ws.run(*args)
                self.assertEqual(done.returncode, 2)
                said = (done.stdout + done.stderr).decode()
                self.assertNotIn(SECRET, said)
                self.assertIn("VQRVFY_FTP_PASSWORD", said)
                self.assertFalse(os.path.exists(self.ws.path("UPLOAD")))

    def test_help_lists_every_option(self):
        done = self.ws.run("--help")
        self.assertEqual(done.returncode, 0)
        text = done.stdout.decode()
        for option in ["-C DIR", "--directory", "--help", "--version",
                       "--result", "--file-type", "--server", "--user",
                       "--require-tls", "--json", "--force",
                       *[f"--{name}" for name in SETTINGS_FIELDS
                         if not name.startswith("fein")],
                       "VQRVFY_FTP_PASSWORD", "netrc"]:
            self.assertIn(option, text)


class SettingsTest(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace(settings=False)

    def tearDown(self):
        self.ws.close()

    def field(self, data, name):
        at, width = SETTINGS_FIELDS[name]
        return data[at:at + width].decode("latin-1")

    def test_init_writes_each_field_where_the_module_reads_it(self):
        done = self.ws.run("settings", "init", *Workspace.settings_args(SETTINGS))
        self.assertEqual(done.returncode, 0, done.stderr)
        data = self.ws.read("FTPQDA.CFG")
        self.assertEqual(len(data), SETTINGS_SIZE)
        for name, value in SETTINGS.items():
            self.assertEqual(self.field(data, name), value.ljust(len(self.field(data, name))))
        self.assertEqual(self.field(data, "fein"), " " * 9)

    def test_init_never_replaces_without_force(self):
        self.ws.run("settings", "init", "--ftp-id", "FIRST001", check=True)
        before = self.ws.read("FTPQDA.CFG")
        done = self.ws.run("settings", "init", "--ftp-id", "SECOND01")
        self.assertEqual(done.returncode, 1)
        self.assertIn("--force", done.stderr.decode())
        self.assertEqual(self.ws.read("FTPQDA.CFG"), before)
        self.ws.run("settings", "init", "--force", "--ftp-id", "SECOND01", check=True)
        self.assertEqual(self.field(self.ws.read("FTPQDA.CFG"), "ftp-id"), "SECOND01")

    def test_set_keeps_every_byte_it_does_not_own(self):
        foreign = bytes((i * 37 + 11) % 256 for i in range(SETTINGS_SIZE))
        with open(self.ws.path("FTPQDA.CFG"), "wb") as f:
            f.write(foreign)
        self.ws.run("settings", "set", "--header-text-1", "NEW TEXT", check=True)
        after = self.ws.read("FTPQDA.CFG")
        at, width = SETTINGS_FIELDS["header-text-1"]
        self.assertEqual(after[:at], foreign[:at])
        self.assertEqual(after[at:at + width], b"NEW TEXT".ljust(width))
        self.assertEqual(after[at + width:], foreign[at + width:])

    def test_round_trip_of_every_editable_field_at_full_width(self):
        self.ws.run("settings", "init", check=True)
        values = {name: "".join(chr(ord("A") + (i + k) % 26) for k in range(width))
                  for i, (name, (at, width)) in enumerate(SETTINGS_FIELDS.items())
                  if not name.startswith("fein")}
        self.ws.run("settings", "set", *Workspace.settings_args(values), check=True)
        shown = json.loads(self.ws.run("settings", "show", "--json").stdout)
        for name, value in values.items():
            self.assertEqual(shown[name], value)
        self.assertEqual(shown["fein"], "")

    def test_refusals_leave_the_file_alone(self):
        # (arguments, exit status, words)
        cases = [
            (["set", "--ftp-id", "NINECHARS"], 2, "holds 8"),
            (["set", "--file-type-3", "x" * 31], 2, "holds 30"),
            (["set", "--header-text-2", "line\nbreak"], 2, "printable ASCII"),
            (["set", "--header-text-2", "caf\u00e9"], 2, "printable ASCII"),
        ]
        self.ws.run("settings", "init", "--ftp-id", "PROV0001", check=True)
        before = self.ws.read("FTPQDA.CFG")
        for args, status, words in cases:
            with self.subTest(args=args):
                done = self.ws.run("settings", *args)
                self.assertEqual(done.returncode, status)
                self.assertIn(words, done.stderr.decode())
                self.assertEqual(self.ws.read("FTPQDA.CFG"), before)

    def test_files_that_are_not_one_record(self):
        done = self.ws.run("settings", "show")
        self.assertEqual(done.returncode, 1)
        self.assertIn("settings init", done.stderr.decode())
        for size in (100, SETTINGS_SIZE + 1):
            with self.subTest(size=size):
                with open(self.ws.path("FTPQDA.CFG"), "wb") as f:
                    f.write(b"x" * size)
                done = self.ws.run("settings", "set", "--ftp-id", "PROV0001")
                self.assertEqual(done.returncode, 1)
                self.assertIn(f"{size} bytes", done.stderr.decode())
                self.assertEqual(self.ws.read("FTPQDA.CFG"), b"x" * size)


FTP_SERVER = r"""
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
auth = DummyAuthorizer()
auth.add_user(sys.argv[2], sys.argv[3], sys.argv[1], perm="elr")
FTPHandler.authorizer = auth
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever(timeout=0.5)
"""


class PasswordSourcesTest(unittest.TestCase):
    """A real FTP server on the loopback that wants a login."""

    USER, PASSWORD = "prov", "s3cret-word"

    @classmethod
    def setUpClass(cls):
        try:
            import pyftpdlib  # noqa: F401
        except ImportError:
            skip_or_fail_in_ci("pyftpdlib is not installed "
                               "(apt-get install python3-pyftpdlib)")
        cls.served = tempfile.mkdtemp(prefix="vq-ftp-")
        with open(os.path.join(cls.served, TABLE_NAME), "wb") as f:
            f.write(lines_bytes(TABLE_LINES))
        cls.server = subprocess.Popen(
            [sys.executable, "-c", FTP_SERVER, cls.served, cls.USER, cls.PASSWORD],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        cls.url = f"ftp://127.0.0.1:{int(cls.server.stdout.readline())}/"

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(timeout=10)

    def setUp(self):
        self.ws = Workspace(table=False)
        self.name = self.ws.write("DATA.TRN", transfer_file(N))

    def tearDown(self):
        self.ws.close()

    def verify(self, *args, env=None):
        done = self.ws.run("verify", "--json", "--server", self.url, *args,
                           self.name, env=env)
        return done, json.loads(done.stdout) if done.stdout else None

    def write_netrc(self, password):
        path = os.path.join(self.ws.root, ".netrc")
        with open(path, "w") as f:
            f.write(f"machine 127.0.0.1\n  login {self.USER}\n  password {password}\n")
        return path

    def test_password_from_the_environment(self):
        done, out = self.verify("--user", self.USER,
                                env={"VQRVFY_FTP_PASSWORD": self.PASSWORD})
        self.assertEqual(done.returncode, 0, out)
        self.assertEqual(out["server"], self.url)

    def test_login_and_password_from_netrc(self):
        self.write_netrc(self.PASSWORD)
        done, out = self.verify()
        self.assertEqual(done.returncode, 0, out)

    def test_wrong_password_fails_without_showing_it(self):
        done, out = self.verify("--user", self.USER,
                                env={"VQRVFY_FTP_PASSWORD": "wrong-guess-77"})
        self.assertEqual(done.returncode, 1)
        self.assertIn("could not be downloaded", out["errors"][0])
        self.assertNotIn("wrong-guess-77", (done.stdout + done.stderr).decode())

    def test_no_password_and_no_terminal(self):
        done, _ = self.verify("--user", self.USER)
        self.assertEqual(done.returncode, 2)
        self.assertIn("no password for prov", done.stderr.decode())


if __name__ == "__main__":
    if not os.path.isfile(VQRVFY_BIN := os.environ.get("VQRVFY_BIN", "")):
        sys.exit("cli_test: set VQRVFY_BIN to the vqrvfy binary")
    unittest.main()
