#!/usr/bin/env python3
"""A working folder shared with other users and other runs: links planted at
every name the module writes, runs killed halfway, two runs at once, hosts
that hold the folder and fork, a second user after the first, and the files
a run leaves behind. Real processes throughout: the vqrvfy command, the
example host, a host driven step by step (tests/folder_host.c), a process
that holds the folder's lock file, and the user nobody through setpriv."""

import glob
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import textwrap
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_support import (AsSecondUser, FEIN, FTP_ID, SETTINGS_SIZE, SUFFIX,  # noqa: E402
                         HOST_EXAMPLE, TABLE_LINES, TABLE_NAME, Workspace,
                         check_json_output, lines_bytes,
                         skip_or_fail_in_ci, transfer_file)

IN_USE = "VERIFICATION ERROR: Another verification is running in this folder!"
FOLDER_HOST = os.environ.get("VQRVFY_FOLDER_HOST", "")

# Another run, as the OS sees it: a process that holds VQRVFY.LCK with flock
# until it is killed; it says "held" once it does.
HOLDER = textwrap.dedent("""
    import fcntl, os, sys, time
    fd = os.open(os.path.join(sys.argv[1], "VQRVFY.LCK"),
                 os.O_RDONLY | os.O_CREAT | os.O_NOFOLLOW)
    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    print("held", flush=True)
    time.sleep(600)
""")


def temporaries(folder):
    return sorted(n for n in os.listdir(folder) if ".tmp" in n or ".part" in n)


class DrivenHost:
    """tests/folder_host.c in its own process: each step a command line,
    each answer a line (error lines first, for a run)."""

    def __init__(self, cwd):
        if not FOLDER_HOST:
            skip_or_fail_in_ci("VQRVFY_FOLDER_HOST is not set")
        self.process = subprocess.Popen(
            [FOLDER_HOST], cwd=cwd, text=True, stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, env=dict(os.environ, VQRVFY_PAUSE_MS="0"))

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def verify(self, name, forking=False):
        """The run's result code and its error dialogs' messages."""
        self.process.stdin.write(("verify-forking " if forking else "verify ") + name + "\n")
        self.process.stdin.flush()
        errors = []
        for line in self.process.stdout:
            if line.startswith("result "):
                return line.split()[1], errors
            errors.append(line[len("error "):].rstrip("\n")
                          .replace("\\r", "\r").replace("\\n", "\n"))
        raise AssertionError("the host ended in the middle of a run")

    def close(self):
        """Ends the host and lets its children go."""
        self.process.stdin.close()
        self.process.wait(timeout=60)
        self.process.stdout.close()


def alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False


class SharedFolder(unittest.TestCase):
    def setUp(self):
        if not HOST_EXAMPLE:
            skip_or_fail_in_ci("VQRVFY_HOST_EXAMPLE is not set")
        self.ws = Workspace()
        self.holders = []

    def tearDown(self):
        for p in self.holders:
            if p.poll() is None:
                p.kill()
            p.wait()
            p.stdout.close()
        self.ws.close()

    def hold(self):
        """Starts a process that holds the working folder."""
        p = subprocess.Popen([sys.executable, "-c", HOLDER, self.ws.dir],
                             stdout=subprocess.PIPE, text=True)
        self.holders.append(p)
        self.assertEqual(p.stdout.readline().strip(), "held")
        return p

    def host(self, name, record=None, env=None, wait=True):
        """The example host on `name` in the working folder."""
        full_env = dict(os.environ, VQRVFY_PAUSE_MS="0", VQRVFY_DISPLAY="log")
        if record:
            full_env["VQRVFY_DISPLAY"] = "record:" + record
        full_env.update(env or {})
        args = [HOST_EXAMPLE, name, "file://" + self.ws.path("FEIN") + "/"]
        p = subprocess.Popen(args, cwd=self.ws.dir, env=full_env, text=True,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        if not wait:
            return p
        out, err = p.communicate(timeout=120)
        return p.returncode, out, err

    def verify(self, name, *args, env=None):
        done = self.ws.run("verify", "--json", *args, name, env=env)
        return done.returncode, json.loads(done.stdout), done.stderr

    def errors_recorded(self, path):
        with open(path, encoding="latin-1") as f:
            lines = [json.loads(line) for line in f]
        return [d["message"] for d in lines if d["panel"] == "FTPERROR"]

    # --- planted links -------------------------------------------------

    def test_links_planted_at_every_name_written_are_never_followed(self):
        # Names of the files written, of their temporaries, and the fixed
        # temporary names an earlier version wrote through.
        names = ["FTPQDA.CFG.tmp", "FEINTBL.FLE.part", "FEINTBL.FLE.tmp",
                 "FEINTBL.FLE", "UPLOAD/ZELKIFTP.TRN", "UPLOAD/ZELKIFTP.TRN.tmp"]
        for name in names:
            with self.subTest(name=name):
                victim = os.path.join(self.ws.root, "victim")
                with open(victim, "w") as f:
                    f.write("not the runner's to change")
                os.makedirs(self.ws.path("UPLOAD"), exist_ok=True)
                for n in names:
                    if os.path.lexists(self.ws.path(n)):
                        os.unlink(self.ws.path(n))
                os.symlink(victim, self.ws.path(name))
                self.ws.write("in.trn", transfer_file(5))
                status, out, _ = self.verify("in.trn")
                self.assertEqual((status, out["result"]), (0, "U"), out)
                with open(victim) as f:
                    self.assertEqual(f.read(), "not the runner's to change")
                for written in ("FTPQDA.CFG", "FEINTBL.FLE", "UPLOAD/ZELKIFTP.TRN"):
                    self.assertTrue(stat.S_ISREG(os.lstat(self.ws.path(written)).st_mode),
                                    written)
                self.assertEqual(temporaries(self.ws.dir), [])
                self.assertEqual(temporaries(self.ws.path("UPLOAD")), [])

    def test_settings_edit_never_follows_a_planted_link(self):
        victim = os.path.join(self.ws.root, "victim")
        with open(victim, "w") as f:
            f.write("not the runner's to change")
        os.symlink(victim, self.ws.path("FTPQDA.CFG.tmp"))
        self.ws.run("settings", "set", "--header-code", "QDA000099", check=True)
        with open(victim) as f:
            self.assertEqual(f.read(), "not the runner's to change")
        cfg = self.ws.read("FTPQDA.CFG")
        self.assertEqual(len(cfg), SETTINGS_SIZE)
        self.assertEqual(cfg[2411:2420], b"QDA000099")

    # --- files a run leaves --------------------------------------------

    def test_upload_file_is_never_wider_open_than_the_data(self):
        for mode in (0o600, 0o640, 0o644):
            with self.subTest(mode=oct(mode)):
                self.ws.write("in.trn", transfer_file(3))
                os.chmod(self.ws.path("in.trn"), mode)
                old = os.umask(0o022)
                try:
                    status, out, _ = self.verify("in.trn")
                finally:
                    os.umask(old)
                self.assertEqual(out["result"], "U", out)
                got = stat.S_IMODE(os.stat(self.ws.path("UPLOAD", "ZELKIFTP.TRN")).st_mode)
                self.assertEqual(got, mode & 0o644)

    def test_settings_rewrite_keeps_mode_and_the_operators_link(self):
        real = os.path.join(self.ws.root, "provider.cfg")
        os.replace(self.ws.path("FTPQDA.CFG"), real)
        os.chmod(real, 0o600)
        os.symlink(real, self.ws.path("FTPQDA.CFG"))
        self.ws.write("in.trn", transfer_file(3))
        status, out, _ = self.verify("in.trn")
        self.assertEqual(out["result"], "U", out)
        self.assertTrue(os.path.islink(self.ws.path("FTPQDA.CFG")))
        with open(real, "rb") as f:
            self.assertEqual(f.read()[2400:2411], (FEIN + SUFFIX).encode())
        self.assertEqual(stat.S_IMODE(os.stat(real).st_mode), 0o600)

    def test_a_settings_file_longer_than_its_record_is_never_cut(self):
        longer = self.ws.read("FTPQDA.CFG") + b"x" * 100000
        with open(self.ws.path("FTPQDA.CFG"), "wb") as f:
            f.write(longer)
        self.ws.write("in.trn", transfer_file(3))
        status, out, _ = self.verify("in.trn")
        self.assertEqual((status, out["result"]), (1, "E"))
        self.assertEqual(self.ws.read("FTPQDA.CFG"), longer)
        self.assertIn("Settings file FTPQDA.CFG is too long!\r\n\r\nIt holds 102,721 "
                      "bytes; a settings file is one record of 2,721 bytes.",
                      out["errors"][0])
        self.assertFalse(os.path.exists(self.ws.path("FEINTBL.FLE")))  # no download
        self.assertFalse(os.path.exists(self.ws.path("UPLOAD", "ZELKIFTP.TRN")))

    def test_what_the_host_names_is_read_as_named(self):
        # "[U]" marks only names the module writes; a data file may end so.
        self.ws.write("DATA[U]", transfer_file(4))
        self.ws.write("DATA", transfer_file(9))
        status, out, _ = self.verify("DATA[U]")
        self.assertEqual(out["result"], "U", out)
        self.assertEqual(out["staged_check"]["records"], 6)
        # The old end-of-file mark after the last line, and FEIN table lines
        # that carry more than 21 characters.
        self.ws.write_table([line + "  COUNTY OF ORIGIN" for line in TABLE_LINES])
        with open(self.ws.path("marked.trn"), "wb") as f:
            f.write(lines_bytes(transfer_file(7)) + b"\x1a")
        status, out, _ = self.verify("marked.trn")
        self.assertEqual((status, out["result"]), (0, "U"), out)
        self.assertTrue(out["staged_check"]["ok"], out["staged_check"])
        self.assertEqual(out["staged_check"]["records"], 9)

    # --- runs killed halfway -------------------------------------------

    def test_killed_in_the_middle_of_a_large_file(self):
        # 1,000,000 records, 250 MB: long enough to be caught writing.
        with open(self.ws.path("big.trn"), "wb") as f:
            f.write(lines_bytes(transfer_file(1000000)))
        upload = self.ws.path("UPLOAD")
        # A signal the command handles takes the half-written temporary
        # with it; only a kill leaves one for the next run to clear.
        for sig, status, left in ((signal.SIGKILL, -9, 1), (signal.SIGINT, 130, 0),
                                  (signal.SIGTERM, 143, 0)):
            with self.subTest(signal=sig.name):
                self.assertTrue(self.kill_while_writing(sig, status))
                self.assertFalse(os.path.exists(os.path.join(upload, "ZELKIFTP.TRN")))
                self.assertEqual(len(temporaries(upload)), left)
                # The next run clears the killed run's leftovers and succeeds.
                self.ws.write("small.trn", transfer_file(3))
                code, out, _ = self.verify("small.trn")
                self.assertEqual((code, out["result"]), (0, "U"))
                self.assertEqual(temporaries(upload), [])
                self.assertEqual(temporaries(self.ws.dir), [])
                os.unlink(os.path.join(upload, "ZELKIFTP.TRN"))

    def kill_while_writing(self, sig, status):
        """Signals a run of big.trn once its upload file is partly written;
        False when every try finished first."""
        upload = self.ws.path("UPLOAD")
        for _ in range(5):
            p = subprocess.Popen([os.environ["VQRVFY_BIN"], "verify", "big.trn"],
                                 cwd=self.ws.dir, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 env=dict(os.environ, VQRVFY_PAUSE_MS="0",
                                          VQRVFY_DISPLAY="log"))
            caught = False
            while p.poll() is None and not caught:
                part = glob.glob(os.path.join(upload, "ZELKIFTP.TRN.tmp-*"))
                try:
                    caught = bool(part) and os.path.getsize(part[0]) > 1_000_000
                except OSError:
                    pass
            if caught:
                p.send_signal(sig)
            if p.wait(timeout=60) == status and caught:
                return True
            for name in ("ZELKIFTP.TRN", *temporaries(upload)):
                if os.path.exists(os.path.join(upload, name)):
                    os.unlink(os.path.join(upload, name))
        return False

    # --- two runs at once ----------------------------------------------

    def test_a_held_folder_refuses_other_runs_until_its_holder_dies(self):
        self.ws.write("in.trn", transfer_file(3))
        holder = self.hold()
        record = os.path.join(self.ws.root, "dialogs.jsonl")
        code, out, _ = self.host("in.trn", record=record)
        self.assertEqual((code, out.splitlines()[0]), (1, "ResultCode 'E'"))
        self.assertEqual(self.errors_recorded(record),
                         [IN_USE + "\r\n\r\nTry again when it has finished."])
        done = self.ws.run("verify", "in.trn")
        self.assertEqual(done.returncode, 1)
        self.assertIn("another verification is running in " + self.ws.dir,
                      done.stderr.decode())
        done = self.ws.run("settings", "set", "--header-code", "QDA000099")
        self.assertEqual(done.returncode, 1)
        self.assertIn("another verification is running", done.stderr.decode())
        # Result runs and other file types write nothing and take no lock.
        self.assertEqual(self.ws.run("verify", "--file-type", "2", "in.trn").returncode, 0)
        holder.kill()
        holder.wait()
        code, out, _ = self.host("in.trn")
        self.assertEqual((code, out.splitlines()[0]), (0, "ResultCode 'U'"))

    def test_the_command_holds_the_folder_through_its_own_check(self):
        self.ws.write("in.trn", transfer_file(3))
        record = os.path.join(self.ws.root, "first.jsonl")
        # The first run pauses at its end, lock held, while others try.
        first = subprocess.Popen(
            [os.environ["VQRVFY_BIN"], "verify", "--json", "in.trn"], cwd=self.ws.dir,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            env=dict(os.environ, VQRVFY_PAUSE_MS="4000",
                     VQRVFY_DISPLAY="record:" + record))
        deadline = time.time() + 30
        while time.time() < deadline and not (
                os.path.exists(record) and os.path.getsize(record) > 0):
            time.sleep(0.01)
        code, out, _ = self.host("in.trn")
        self.assertEqual((code, out.splitlines()[0]), (1, "ResultCode 'E'"))
        self.assertEqual(self.ws.run("verify", "in.trn").returncode, 1)
        out, err = first.communicate(timeout=60)
        self.assertEqual(first.returncode, 0, err)
        self.assertEqual(check_json_output(first.args[1:], out)["result"], "U")

    # --- hosts that hold the folder, and fork ----------------------------

    def driven_host(self, cwd=None):
        host = DrivenHost(cwd or self.ws.dir)
        self.addCleanup(host.close)
        return host

    def test_a_release_frees_the_folder_though_a_forked_child_lives_on(self):
        # A host's worker process forked without exec keeps a copy of every
        # descriptor, the lock file's too: the host's release, and the end
        # of the host's own run, must free the folder all the same.
        self.ws.write("in.trn", transfer_file(3))
        host = self.driven_host()
        self.assertEqual(host.ask("hold"), "hold 0")
        child = int(host.ask("fork").split()[1])
        status, _, err = self.verify("in.trn")
        self.assertEqual(status, 1)  # held: refused
        self.assertIn("another verification is running", err.decode())
        self.assertEqual(host.ask("release"), "ok")
        self.assertTrue(alive(child))
        status, out, err = self.verify("in.trn")
        self.assertEqual((status, out.get("result")), (0, "U"), err)
        # A child forked in the middle of the host's own run.
        self.assertEqual(host.verify("in.trn", forking=True), ("U", []))
        status, out, err = self.verify("in.trn")
        self.assertEqual((status, out.get("result")), (0, "U"), err)
        self.assertTrue(alive(child))

    def test_a_hold_on_one_folder_lets_no_run_skip_the_lock_of_another(self):
        self.ws.write("in.trn", transfer_file(3))
        other = os.path.join(self.ws.root, "a")
        os.mkdir(other)
        host = self.driven_host(other)
        self.assertEqual(host.ask("hold"), "hold 0")
        holder = self.hold()  # another process holds the working folder
        self.assertEqual(host.ask("cd " + self.ws.dir), "ok")
        self.assertEqual(host.verify("in.trn"),
                         ("E", [IN_USE + "\r\n\r\nTry again when it has finished."]))
        self.assertFalse(os.path.exists(self.ws.path("UPLOAD", "ZELKIFTP.TRN")))
        holder.kill()
        holder.wait()
        self.assertEqual(host.verify("in.trn"), ("U", []))

    def test_twelve_runs_at_once_never_mix_their_files(self):
        # Two inputs of different sizes: a mix would show in the check.
        self.ws.write("a.trn", transfer_file(20000))
        self.ws.write("b.trn", transfer_file(30000))
        procs = [subprocess.Popen(
            [os.environ["VQRVFY_BIN"], "verify", "--json", "ab"[i % 2] + ".trn"],
            cwd=self.ws.dir, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            env=dict(os.environ, VQRVFY_PAUSE_MS="0", VQRVFY_DISPLAY="log"))
            for i in range(12)]
        hosts = [self.host("ab"[i % 2] + ".trn", wait=False) for i in range(6)]
        ran = 0
        for p in procs:
            out, err = p.communicate(timeout=120)
            if p.returncode == 0:
                ran += 1
                self.assertTrue(check_json_output(p.args[1:], out)["staged_check"]["ok"])
            else:
                self.assertEqual(p.returncode, 1)
                self.assertIn("another verification is running", err.decode())
        for p in hosts:
            out, err = p.communicate(timeout=120)
            self.assertIn(out.splitlines()[0], ("ResultCode 'U'", "ResultCode 'E'"))
            if p.returncode:
                self.assertIn(IN_USE, err)
        self.assertGreaterEqual(ran, 1)
        self.assertEqual(temporaries(self.ws.dir), [])
        self.assertEqual(temporaries(self.ws.path("UPLOAD")), [])


class SecondUser(AsSecondUser, unittest.TestCase):
    """A folder shared by two users: root's run first, with umask 077, then
    the user nobody's, through setpriv. Where the second run cannot go on,
    the command names what is in its way from the folder itself: owner,
    mode, and what to do."""

    def setUp(self):
        self.ws = Workspace()
        self.addCleanup(self.ws.close)
        os.chmod(self.ws.root, 0o755)
        self.ws.write("in.trn", transfer_file(3))
        for name in ("FTPQDA.CFG", "in.trn", os.path.join("FEIN", TABLE_NAME)):
            os.chmod(self.ws.path(name), 0o644)
        os.chmod(self.ws.path("FEIN"), 0o755)

    def first_run(self):
        old = os.umask(0o077)
        try:
            done = self.ws.run("verify", "--json", "in.trn")
        finally:
            os.umask(old)
        self.assertEqual(json.loads(done.stdout)["result"], "U", done.stderr)

    def second_run(self):
        done = self.ws.run("verify", "--json", "in.trn", command=self.command)
        return done.returncode, json.loads(done.stdout), done.stderr.decode()

    def mode(self, *name):
        return stat.S_IMODE(os.lstat(self.ws.path(*name)).st_mode)

    def test_the_lock_a_first_run_made_with_umask_077_opens_for_the_next_user(self):
        d = self.ws.dir
        upload_closed = (f"UPLOAD/ in {d} belongs to root and has mode 0700: user nobody "
                         f"may not create files in it; ask its owner to run "
                         f"'chmod 777 {d}/UPLOAD' or use a folder of your own")
        # The folder's mode; what the second run ends with once UPLOAD/ is
        # opened to all, and why.
        cases = [
            (0o777, "U", None),
            (0o1777, "E", f"{d}/FEINTBL.FLE belongs to root, and {d} has mode 1777: its "
                          f"sticky bit lets only a file's owner replace it, so user nobody "
                          f"may not; ask root to remove the file (or the folder's owner "
                          f"to run 'chmod -t {d}') or use a folder of your own"),
        ]
        for folder_mode, then, why in cases:
            with self.subTest(folder=oct(folder_mode)):
                for name in ("VQRVFY.LCK", "FEINTBL.FLE"):
                    if os.path.exists(self.ws.path(name)):
                        os.unlink(self.ws.path(name))
                shutil.rmtree(self.ws.path("UPLOAD"), ignore_errors=True)
                os.chmod(d, folder_mode)
                self.first_run()
                status, out, err = self.second_run()
                self.assertNotIn("cannot open the lock file", err)
                self.assertEqual((status, out.get("result")), (1, "E"), err)
                self.assertEqual(self.mode("VQRVFY.LCK"), 0o644)
                self.assertEqual(self.mode("UPLOAD"), 0o700)
                # The module's message as it was; the command's reason from
                # the folder itself.
                self.assertEqual(out["errors"], ["Upload Folder could not be created!\r\n\n"
                                                 "(Possible Network Rights issue...)"])
                diagnosis = out["diagnosis"]
                self.assertEqual(diagnosis["text"], [upload_closed])
                self.assertEqual(
                    [diagnosis[k] for k in ("blocked_path", "blocked_owner",
                                            "blocked_mode", "user")],
                    [d + "/UPLOAD", "root", "0700", "nobody"])

                os.chmod(self.ws.path("UPLOAD"), 0o777)
                status, out, err = self.second_run()
                self.assertEqual(out["result"], then, err)
                if why:
                    self.assertEqual(out["diagnosis"]["text"][-1], why)

    def test_what_the_system_said_to_the_module_is_said(self):
        # UPLOAD/ open for reading but not for writing to nobody: the module
        # cannot make the upload file there, and the system told it why. The
        # command says so from the module's failure, before what stands in
        # the way.
        d = self.ws.dir
        os.chmod(d, 0o777)
        self.first_run()
        os.chmod(self.ws.path("UPLOAD"), 0o755)
        status, out, err = self.second_run()
        self.assertEqual((status, out["result"]), (1, "E"), err)
        self.assertEqual(out["errors"], ["VERIFICATION ERROR: Opening VQR Upload file!\r\n"
                                         "\r\nReturn Code: 92"])
        diagnosis = out["diagnosis"]
        self.assertEqual(diagnosis["text"][:2],
                         ["Return Code 92: the file could not be opened: a folder, a device, "
                          "no rights, or a name too long for its field",
                          "the system said: Permission denied"])
        self.assertEqual(diagnosis["system_said"], "Permission denied")
        self.assertEqual(diagnosis["blocked_path"], d + "/UPLOAD")

    def test_a_lock_file_the_user_may_not_open_is_named_with_its_owner_and_mode(self):
        d = self.ws.dir
        # What to set up; the reason the command gives.
        cases = [
            ("a lock file left 0600 by an older version", 0o1777, 0o600,
             f"cannot open the lock file {d}/VQRVFY.LCK: Permission denied (VQRVFY.LCK "
             f"in {d} belongs to root and has mode 0600: user nobody may not open it; "
             f"ask its owner to run 'chmod 644 {d}/VQRVFY.LCK' or use a folder of your "
             f"own)"),
            ("no lock file yet, in a folder closed to the user", 0o755, None,
             f"cannot open the lock file {d}/VQRVFY.LCK: Permission denied (the working "
             f"folder {d} belongs to root and has mode 0755: user nobody may not create "
             f"files in it; ask its owner to run 'chmod 777 {d}' or use a folder of "
             f"your own)"),
        ]
        for name, folder_mode, lock_mode, reason in cases:
            with self.subTest(name):
                if os.path.exists(self.ws.path("VQRVFY.LCK")):
                    os.unlink(self.ws.path("VQRVFY.LCK"))
                if lock_mode is not None:
                    os.close(os.open(self.ws.path("VQRVFY.LCK"), os.O_CREAT | os.O_RDONLY,
                                     lock_mode))
                    os.chmod(self.ws.path("VQRVFY.LCK"), lock_mode)
                os.chmod(d, folder_mode)
                status, out, err = self.second_run()
                self.assertEqual((status, out), (1, {"schema_version": 1, "error": reason,
                                                   "exit_status": 1}))
                self.assertIn(reason, err)
                if lock_mode is not None:  # someone else's file keeps its mode
                    self.assertEqual(self.mode("VQRVFY.LCK"), lock_mode)


if __name__ == "__main__":
    unittest.main(verbosity=2)
