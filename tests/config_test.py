#!/usr/bin/env python3
"""VQRVFY.CONF as operators and scripts meet it: config set and show (text
and JSON, each JSON output checked against docs/schemas/config.schema.json),
verify taking the file's values where no option gives them, a file another
user owns or may write ignored with a warning and redirecting nothing, a
second user's run beside a file root planted, secrets refused and never
repeated, a link planted at the name, control characters, and a real FTP
server that sees which login and which TLS demand the file chose."""

import fcntl
import json
import os
import shutil
import stat
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_support import (TABLE_NAME, FtpServer, Workspace,  # noqa: E402
                         second_user_command, transfer_file)

CONF = "VQRVFY.CONF"
NO_PASSWORDS = ("passwords never go in VQRVFY.CONF: they come from VQRVFY_FTP_PASSWORD, "
                "a netrc file or the prompt")
NULLS = {"server": None, "user": None, "send_to": None, "require_tls": None,
         "retries": None}


def json_of(done):
    return json.loads(done.stdout)


class ConfigWorkspace(Workspace):
    """A working folder with a transfer file that verifies to 'U' against
    the default table folder FEIN/."""

    def __init__(self):
        super().__init__()
        self.write("DATA.TRN", transfer_file(3))

    def conf(self):
        return self.path(CONF)

    def write_conf(self, text, mode=0o644):
        with open(self.conf(), "wb") as f:
            f.write(text.encode() if isinstance(text, str) else text)
        os.chmod(self.conf(), mode)

    def read_conf(self):
        return self.read(CONF)

    def verify(self, *args, **kw):
        done = self.run("verify", "--json", *args, "DATA.TRN", **kw)
        return done, json_of(done) if done.stdout else None

    def move_table(self, folder):
        """The table in `folder` instead of FEIN/: a run that takes the
        default folder fails."""
        os.rename(self.path("FEIN"), self.path(folder))


class SetAndShowTest(unittest.TestCase):
    def setUp(self):
        self.ws = ConfigWorkspace()
        self.addCleanup(self.ws.close)

    def test_show_without_a_file(self):
        done = self.ws.run("config", "show", "--json", check=True)
        out = json_of(done)
        self.assertEqual((out["file"], out["state"], out["ignored_because"], out["values"],
                          out["notes"]), (self.ws.conf(), "missing", None, NULLS, []))
        text = self.ws.run("config", "show", check=True).stdout.decode()
        self.assertIn(f"Configuration file: {self.ws.conf()} (none:", text)
        self.assertFalse(os.path.lexists(self.ws.conf()))

    def test_set_then_show(self):
        done = self.ws.run("config", "set", "--json", "--server", "ftp://127.0.0.1:2121/in/",
                           "--user", "prov", "--send-to", "'QDA.P12345.UPLOAD'",
                           "--require-tls", "yes", "--retries", "5", check=True)
        values = {"server": "ftp://127.0.0.1:2121/in/", "user": "prov",
                  "send_to": "'QDA.P12345.UPLOAD'", "require_tls": True, "retries": 5}
        out = json_of(done)
        self.assertEqual((out["state"], out["values"], out["notes"]), ("written", values, []))
        st = os.lstat(self.ws.conf())
        self.assertTrue(stat.S_ISREG(st.st_mode))
        self.assertEqual((stat.S_IMODE(st.st_mode) & 0o022, st.st_uid), (0, os.geteuid()))
        self.assertEqual(sorted(os.listdir(self.ws.dir)),
                         sorted(["FTPQDA.CFG", "FEIN", "DATA.TRN", CONF, "VQRVFY.LCK"]))

        out = json_of(self.ws.run("config", "show", "--json", check=True))
        self.assertEqual((out["state"], out["ignored_because"], out["values"]),
                         ("read", None, values))
        text = self.ws.run("config", "show", check=True).stdout.decode()
        self.assertIn(f"Configuration file: {self.ws.conf()} (read)\n", text)
        for line in ["  server       'ftp://127.0.0.1:2121/in/'", "  user         'prov'",
                     "  send_to      ''QDA.P12345.UPLOAD''", "  require_tls  true",
                     "  retries      5"]:
            self.assertIn(line, text)

        # A second set changes the keys it names and keeps the others.
        out = json_of(self.ws.run("config", "set", "--json", "--require-tls", "no",
                                  "--retries", "0", check=True))
        self.assertEqual(out["values"], {**values, "require_tls": False, "retries": 0})
        self.assertEqual(json_of(self.ws.run("config", "show", "--json"))["values"],
                         out["values"])

    def test_refused_values_leave_the_file_as_it_was(self):
        self.ws.run("config", "set", "--server", "FEIN", check=True)
        before = self.ws.read_conf()
        # Arguments after 'config set', words of the reason.
        cases = [
            (["--retries", "101"], "--retries takes a whole number from 0 (no retry) to 100"),
            (["--require-tls", "maybe"], "--require-tls takes yes or no"),
            (["--user", "bob:S3CRET"], "--user takes the name only; " + NO_PASSWORDS),
            (["--server", "ftp://bob:S3CRET@h/"], "--server carries a password; " + NO_PASSWORDS),
            (["--send-to", "ftps://bob:S3CRET@h/in/F"], "--send-to carries a password"),
            (["--server", "gopher://h/"], "--server takes ftp://, ftps:// or file:// URLs"),
            (["--server", "ftp://h/\r\nDELE S3CRET"], "--server holds a control character"),
            (["--user", "a\x01S3CRET"], "--user holds a control character"),
            (["--send-to", "F\x7fS3CRET"], "--send-to holds a control character"),
            # The first value is good, the second is not: nothing is written.
            (["--user", "prov", "--retries", "x"], "--retries takes a whole number"),
            (["--password", "S3CRET"], "passwords are never taken from the command line"),
        ]
        for args, words in cases:
            for json_flag in ([], ["--json"]):
                with self.subTest(args=args, json=json_flag):
                    done = self.ws.run("config", "set", *json_flag, *args)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertIn(words, done.stderr.decode())
                    self.assertNotIn(b"S3CRET", done.stdout + done.stderr)
                    if json_flag:
                        self.assertIn(words, json_of(done)["error"])
                    self.assertEqual(self.ws.read_conf(), before)

    def test_set_waits_for_no_run(self):
        with open(self.ws.path("VQRVFY.LCK"), "a") as held:
            fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
            done = self.ws.run("config", "set", "--json", "--retries", "1")
        self.assertEqual(done.returncode, 1)
        self.assertIn("another verification is running", json_of(done)["error"])
        self.assertFalse(os.path.lexists(self.ws.conf()))

    def test_a_link_planted_at_the_name_is_replaced_never_written_through(self):
        target = os.path.join(self.ws.root, "elsewhere")
        good = "server = 'ftp://planted/'\n"
        # What the link leads to: a file (anyone's) and nothing at all.
        for leads_to in ("a file", "nothing"):
            with self.subTest(leads_to):
                for name in (self.ws.conf(), target):
                    if os.path.lexists(name):
                        os.remove(name)
                if leads_to == "a file":
                    with open(target, "w") as f:
                        f.write(good)
                os.symlink(target, self.ws.conf())
                out = json_of(self.ws.run("config", "show", "--json", check=True))
                self.assertEqual((out["state"], out["ignored_because"], out["values"]),
                                 ("ignored", "link", NULLS))
                self.assertIn(f"{self.ws.conf()} is a symbolic link to {target}",
                              out["notes"][0])
                # verify takes nothing from it either.
                done, run = self.ws.verify()
                self.assertEqual((done.returncode, run["result"]), (0, "U"), run)
                self.assertIn(f"{self.ws.conf()} is a symbolic link", run["notes"][0])

                out = json_of(self.ws.run("config", "set", "--json", "--retries", "2",
                                          check=True))
                self.assertEqual(out["values"], {**NULLS, "retries": 2})
                self.assertIn(f"{CONF} was a link to {target}; it is replaced by a file",
                              out["notes"][0])
                self.assertFalse(os.path.islink(self.ws.conf()))
                if leads_to == "a file":
                    with open(target) as f:
                        self.assertEqual(f.read(), good)
                else:
                    self.assertFalse(os.path.lexists(target))
                self.assertEqual(json_of(self.ws.run("config", "show", "--json"))["state"],
                                 "read")

    def test_a_name_of_another_kind_is_neither_read_nor_replaced(self):
        os.mkfifo(self.ws.conf())
        out = json_of(self.ws.run("config", "show", "--json", check=True))
        self.assertEqual((out["state"], out["ignored_because"]), ("ignored", "not_regular_file"))
        done = self.ws.run("config", "set", "--json", "--retries", "1")
        self.assertEqual(done.returncode, 1)
        self.assertIn("is not a regular file and is not replaced", json_of(done)["error"])
        self.assertTrue(stat.S_ISFIFO(os.lstat(self.ws.conf()).st_mode))


class FileTakenOrRefusedTest(unittest.TestCase):
    """What the file says reaches verify; what it must not say ends every
    command that reads it."""

    def setUp(self):
        self.ws = ConfigWorkspace()
        self.addCleanup(self.ws.close)

    def each_command_that_reads(self, text, check):
        """Writes text as the file, then runs each command that reads it,
        with and without --json, each in a subtest: each must end with
        status 1 and leave the file as it was, and passes check(run,
        whether it printed JSON)."""
        self.ws.write_conf(text)
        for args in (["config", "show"], ["verify", "DATA.TRN"],
                     ["config", "set", "--retries", "1"]):
            for json_flag in ([], ["--json"]):
                with self.subTest(text=text, args=args, json=json_flag):
                    done = self.ws.run(*args, *json_flag)
                    self.assertEqual(done.returncode, 1, done.stderr)
                    check(done, bool(json_flag))
                    self.assertEqual(self.ws.read_conf(), text.encode())

    def test_the_files_server_is_used_where_no_option_names_one(self):
        self.ws.move_table("TABLES")
        done, out = self.ws.verify()
        self.assertEqual((done.returncode, out["result"]), (1, "E"))
        self.ws.run("config", "set", "--server", "TABLES", check=True)
        # Relative to the working folder, where the file is, however the
        # command is started.
        elsewhere = os.path.join(self.ws.root, "elsewhere")
        os.mkdir(elsewhere)
        for how, args, cwd in [("in the folder", [], None),
                               ("with -C", ["-C", self.ws.dir], elsewhere)]:
            with self.subTest(how):
                done = self.ws.run(*args, "verify", "--json", self.ws.path("DATA.TRN"),
                                   cwd=cwd)
                out = json_of(done)
                self.assertEqual((done.returncode, out["result"]), (0, "U"), out)
                self.assertEqual(out["server"], f"file://{self.ws.dir}/TABLES/")
                self.assertEqual(out["notes"], [])

    def test_an_option_wins_over_the_file(self):
        self.ws.move_table("TABLES")
        self.ws.run("config", "set", "--server", "NOWHERE", check=True)
        done, out = self.ws.verify("--server", self.ws.path("TABLES"))
        self.assertEqual((done.returncode, out["result"]), (0, "U"), out)
        self.assertEqual(out["server"], f"file://{self.ws.dir}/TABLES/")
        # Without the option, the file's folder, which is not there.
        done, out = self.ws.verify()
        self.assertEqual(done.returncode, 1)
        self.assertIn(f"the server folder {self.ws.dir}/NOWHERE does not exist", out["error"])

    def test_a_result_file_takes_nothing_from_it(self):
        self.ws.run("config", "set", "--server", "NOWHERE", "--user", "prov", check=True)
        done = self.ws.run("verify", "--json", "--file-type", "2", "DATA.TRN")
        out = json_of(done)
        self.assertEqual((done.returncode, out["result"], out["notes"]), (0, " ", []), out)

    def test_a_file_that_cannot_be_taken_ends_every_command_that_reads_it(self):
        # What the file holds, words of the reason after its path.
        cases = [
            ("retries = 3\nserver = 'FEIN\n", ":2:"),
            ("retries = 3\nsurname = 'x'\n", ":2: unknown key 'surname' (VQRVFY.CONF takes "
                                            "server, user, send_to, require_tls, retries)"),
            ("[ftp]\nserver = 'x'\n", ":1: unknown key 'ftp'"),
            ("retries = '3'\n", ":1: retries takes a whole number, not a string"),
            ("require_tls = 'yes'\n", ":1: require_tls takes true or false, not a string"),
            ("retries = 1000\n", ":1: retries takes a whole number from 0 (no retry) to 100"),
        ]
        for text, words in cases:
            def check(done, json_flag):
                self.assertIn(self.ws.conf() + words, done.stderr.decode())
                if json_flag:
                    self.assertIn(self.ws.conf() + words, json_of(done)["error"])
            self.each_command_that_reads(text, check)
            self.assertFalse(os.path.exists(self.ws.path("UPLOAD", "ZELKIFTP.TRN")))

    def test_a_password_in_the_file_is_refused_and_never_repeated(self):
        cases = [
            ('password = "S3CRET-WORD"\n', 1),
            ("server = 'FEIN'\nFTP_PASS = 'S3CRET-WORD'\n", 2),
            ("[ftp]\nuser = 'prov'\nsecret = 'S3CRET-WORD'\n", 3),
            ("login = { user = 'prov', pwd = 'S3CRET-WORD' }\n", 1),
            ("[[hosts]]\napi_token = 'S3CRET-WORD'\n", 2),
            ("server = 'ftp://prov:S3CRET-WORD@127.0.0.1/'\n", 1),
            ("send_to = 'ftp://prov:S3CRET-WORD@127.0.0.1/in/F'\n", 1),
            # No TOML: the parser's reason would quote the line.
            ("retries = 3\npassword = S3CRET-WORD\n", 2),
            ("server = ftp://prov:S3CRET-WORD@127.0.0.1/\n", 1),
        ]
        for text, line in cases:
            def check(done, _):
                said = (done.stdout + done.stderr).decode()
                self.assertNotIn("S3CRET", said)
                self.assertIn(f"{self.ws.conf()}:{line}:", said)
                self.assertIn(NO_PASSWORDS, said)
            self.each_command_that_reads(text, check)

    def test_a_control_character_in_the_file_is_refused(self):
        for text in ['user = "prov\\r\\nDELE X"\n', 'send_to = "A\\u0000B"\n',
                     'server = "ftp://h/\tX"\n']:
            self.ws.write_conf(text)
            with self.subTest(text=text):
                done, out = self.ws.verify()
                self.assertEqual(done.returncode, 1)
                self.assertIn(":1: ", out["error"])
                self.assertIn("holds a control character", out["error"])
                self.assertIn("the value is not repeated", out["error"])
                self.assertNotIn("DELE", out["error"])


class IgnoredFileTest(unittest.TestCase):
    """A file someone else chose is ignored with a warning that says why and
    what to do, and redirects nothing: the run fetches from where it would
    without the file."""

    PLANTED = "server = 'EVIL'\nuser = 'mallory'\n"

    def setUp(self):
        self.ws = ConfigWorkspace()
        self.addCleanup(self.ws.close)
        # A folder with no table: a run redirected there would fail.
        os.mkdir(self.ws.path("EVIL"))

    def check_ignored(self, out_of_verify, words):
        done, out = out_of_verify
        self.assertEqual((done.returncode, out["result"]), (0, "U"), out)
        self.assertEqual(out["server"], f"file://{self.ws.dir}/FEIN/")
        self.assertEqual(len(out["notes"]), 1, out["notes"])
        for w in words:
            self.assertIn(w, out["notes"][0])
        self.assertIn("so it is ignored", out["notes"][0])

    def test_another_users_file_or_one_others_may_write(self):
        conf = self.ws.conf()
        # How the file is made, why it is ignored, words of the warning.
        cases = [
            (0o646, None, "writable_by_others",
             [f"{conf} has mode 0646", f"run: chmod go-w {conf}"]),
            (0o664, None, "writable_by_others", [f"{conf} has mode 0664"]),
            (0o666, 65534, "other_owner",
             [f"{conf} belongs to nobody, not to root", f"rm {conf}"]),
            (0o644, 65534, "other_owner", [f"{conf} belongs to nobody"]),
        ]
        if os.geteuid() != 0:
            cases = [c for c in cases if c[1] is None]
        for mode, owner, reason, words in cases:
            with self.subTest(mode=oct(mode), owner=owner):
                self.ws.write_conf(self.PLANTED, mode)
                if owner is not None:
                    os.chown(conf, owner, owner)
                self.check_ignored(self.ws.verify(), words)
                text = self.ws.run("verify", "DATA.TRN").stdout.decode()
                self.assertIn(f"Note: {words[0]}", text)
                out = json_of(self.ws.run("config", "show", "--json", check=True))
                self.assertEqual((out["state"], out["ignored_because"], out["values"]),
                                 ("ignored", reason, NULLS))
                # set replaces it with a file of this user's that holds only
                # what was given now.
                out = json_of(self.ws.run("config", "set", "--json", "--retries", "1",
                                          check=True))
                self.assertEqual(out["values"], {**NULLS, "retries": 1})
                self.assertIn("that was there was ignored", out["notes"][0])
                st = os.lstat(conf)
                self.assertEqual((st.st_uid, stat.S_IMODE(st.st_mode) & 0o022),
                                 (os.geteuid(), 0))
                self.assertNotIn(b"EVIL", self.ws.read_conf())
                os.remove(conf)

    def test_a_second_user_ignores_roots_file_in_their_own_folder(self):
        command, copy = second_user_command()
        if copy:
            self.addCleanup(shutil.rmtree, copy, ignore_errors=True)
        os.chmod(self.ws.root, 0o755)
        for folder, _, files in os.walk(self.ws.dir):
            for name in [folder] + [os.path.join(folder, f) for f in files]:
                os.chown(name, 65534, 65534)
        # Planted by root, closed to all writers but root.
        self.ws.write_conf(self.PLANTED, 0o644)
        as_nobody = dict(command=command)
        done = self.ws.run("verify", "--json", "DATA.TRN", **as_nobody)
        self.check_ignored((done, json_of(done)),
                           [f"{self.ws.conf()} belongs to root, not to nobody"])
        out = json_of(self.ws.run("config", "show", "--json", check=True, **as_nobody))
        self.assertEqual((out["state"], out["ignored_because"]), ("ignored", "other_owner"))
        # The folder is nobody's: set replaces root's file with one of
        # nobody's own, which the next run reads.
        self.ws.run("config", "set", "--server", "FEIN", "--user", "prov", check=True,
                    **as_nobody)
        self.assertEqual(os.lstat(self.ws.conf()).st_uid, 65534)
        done = self.ws.run("verify", "--json", "DATA.TRN", **as_nobody)
        out = json_of(done)
        self.assertEqual((done.returncode, out["result"], out["notes"]), (0, "U", []), out)
        # And root, in turn, ignores nobody's file.
        done, out = self.ws.verify()
        self.assertIn("belongs to nobody, not to root", out["notes"][0])


class FtpServerTest(unittest.TestCase):
    """A real FTP server on the loopback: the login and the TLS demand the
    file gives are the ones the server meets, and an option wins."""

    @classmethod
    def setUpClass(cls):
        cls.server = FtpServer()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.ws = ConfigWorkspace()
        self.addCleanup(self.ws.close)
        shutil.rmtree(self.ws.path("FEIN"))
        self.server.forget()
        self.password = {"VQRVFY_FTP_PASSWORD": FtpServer.PASSWORD}

    def users(self):
        return [line for line in self.server.received() if line.startswith("'USER ")]

    def test_the_files_server_and_user_log_in(self):
        self.ws.run("config", "set", "--server", self.server.url, "--user", FtpServer.USER,
                    check=True)
        done, out = self.ws.verify(env=self.password)
        self.assertEqual((done.returncode, out["result"], out["server"]),
                         (0, "U", self.server.url), out)
        self.assertEqual(self.users(), [f"'USER {FtpServer.USER}'"])

        # --user on the command line wins, and so does a user named in
        # --server's URL.
        url = self.server.url.replace("ftp://", "ftp://anonymous@")
        for args in (["--user", "anonymous"], ["--server", url]):
            with self.subTest(args=args):
                self.server.forget()
                done, out = self.ws.verify(*args, env=self.password)
                self.assertEqual((done.returncode, out["result"]), (0, "U"), out)
                self.assertEqual(self.users(), ["'USER anonymous'"])

    def test_require_tls_in_the_file_sends_no_password_in_the_clear(self):
        # This server refuses AUTH TLS.
        self.ws.run("config", "set", "--server", self.server.url, "--user", FtpServer.USER,
                    "--require-tls", "yes", check=True)
        done, out = self.ws.verify(env=self.password)
        self.assertEqual(done.returncode, 1, out)
        self.assertFalse(out["password_in_clear"])
        received = self.server.received()
        self.assertTrue(any(line.startswith("'AUTH TLS") for line in received), received)
        self.assertFalse(any(line.startswith("'PASS") for line in received), received)


if __name__ == "__main__":
    unittest.main()
