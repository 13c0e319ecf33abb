#!/usr/bin/env python3
"""vqrvfy submit as a provider runs it: a ready file sent to a real FTP
server on 127.0.0.1 or a drop folder, proven, with a receipt and a ledger;
every way it can fail sends nothing that looks complete and says so."""

import glob
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_support import (PASSWORD, USER, VQRVFY, UploadServer,  # noqa: E402
                         Workspace, check_json_output, load_schema,
                         need_jsonschema, second_user_command,
                         skip_or_fail_in_ci, transfer_file)

N = 40
UPLOAD = os.path.join("UPLOAD", "ZELKIFTP.TRN")


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def ledger(ws):
    try:
        with open(ws.path("RECEIPTS", "ledger.jsonl")) as f:
            return [json.loads(line) for line in f]
    except FileNotFoundError:
        return []


def receipts(ws):
    return sorted(glob.glob(ws.path("RECEIPTS", "*.json")))


def fits_schema(test, name, value):
    jsonschema = need_jsonschema()
    errors = list(jsonschema.Draft202012Validator(load_schema(name)).iter_errors(value))
    test.assertEqual([e.message for e in errors], [], f"{name}: {value}")


class DropFolderTest(unittest.TestCase):
    """file:// targets: a mounted share or drop folder."""

    def setUp(self):
        self.ws = Workspace()
        self.addCleanup(self.ws.close)
        self.drop = tempfile.mkdtemp(prefix="vq-drop-")
        self.addCleanup(shutil.rmtree, self.drop, True)
        self.ws.write("in.trn", transfer_file(N))
        self.target = f"file://{self.drop}/ZELKIFTP.TRN"

    def submit(self, *args, **kw):
        return self.ws.run("submit", "--json", "--send-to", self.target, *args, "in.trn", **kw)

    def test_a_ready_file_is_copied_proven_and_receipted(self):
        done = self.submit()
        self.assertEqual(done.returncode, 0, done.stdout)
        out = json.loads(done.stdout)
        staged = self.ws.read(UPLOAD)
        with open(os.path.join(self.drop, "ZELKIFTP.TRN"), "rb") as f:
            self.assertEqual(f.read(), staged)
        self.assertEqual(os.listdir(self.drop), ["ZELKIFTP.TRN"])  # no temporary left
        self.assertEqual((out["outcome"], out["sent"], out["proven"]), ("proven", True, True))
        self.assertEqual(out["target"]["method"], "copy")
        self.assertEqual(out["send"]["sha256_sent"], sha256(staged))
        # The receipt: one JSON file and its text form, named after the attempt.
        [path] = receipts(self.ws)
        with open(path) as f:
            receipt = json.load(f)
        fits_schema(self, "receipt.schema.json", receipt)
        self.assertEqual(receipt["id"], out["receipt"]["id"])
        self.assertEqual(receipt["staged_file"]["sha256"], sha256(staged))
        self.assertEqual(receipt["data_file"]["sha256"], sha256(self.ws.read("in.trn")))
        self.assertEqual(receipt["staged_file"]["records"], N + 2)
        self.assertEqual((receipt["proof"], receipt["target"]["method"]), ("size", "copy"))
        self.assertTrue(os.path.exists(path[:-len(".json")] + ".txt"))
        events = [(line["event"], line.get("outcome")) for line in ledger(self.ws)]
        self.assertEqual(events, [("start", None), ("end", "proven")])
        text = self.ws.run("submit", "--again", "--send-to", self.target, "in.trn")
        self.assertEqual(text.returncode, 0, text.stderr)
        self.assertIn(f"Copied to {self.target}".encode(), text.stdout)

    def test_a_file_that_is_not_ready_sends_nothing(self):
        broken = transfer_file(N, trailer_count=N)  # the trailer counts the data only
        self.ws.write("in.trn", broken)
        done = self.submit()
        self.assertEqual(done.returncode, 1)
        out = json.loads(done.stdout)
        self.assertEqual((out["outcome"], out["sent"], out["proven"]), ("not ready", False, False))
        self.assertEqual(os.listdir(self.drop), [])
        self.assertEqual(receipts(self.ws), [])
        self.assertIsNone(out["receipt"])

    def test_a_receipt_that_cannot_be_written_is_printed_and_fails(self):
        # RECEIPTS/ on a file system of one page: the ledger's lines fit in
        # it, the receipt does not.
        if os.geteuid() != 0:
            skip_or_fail_in_ci("a full RECEIPTS/ needs root to mount it")
        os.mkdir(self.ws.path("RECEIPTS"))
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4k,mode=0755", "tmpfs",
                                  self.ws.path("RECEIPTS")], capture_output=True)
        if mounted.returncode != 0:
            skip_or_fail_in_ci(f"cannot mount a tmpfs: {mounted.stderr!r}")
        self.addCleanup(subprocess.run, ["umount", self.ws.path("RECEIPTS")])
        done = self.submit()
        self.assertEqual(done.returncode, 1, done.stdout)
        out = json.loads(done.stdout)
        self.assertEqual((out["outcome"], out["sent"], out["proven"]), ("proven", True, True))
        self.assertFalse(out["receipt"]["written"])
        self.assertIn("No space left", out["receipt"]["error"])
        fits_schema(self, "receipt.schema.json", out["receipt"]["content"])
        self.assertEqual(receipts(self.ws), [])
        self.assertEqual(ledger(self.ws)[-1]["outcome"], "proven")
        self.assertIsNone(ledger(self.ws)[-1]["receipt"])
        text = self.ws.run("submit", "--again", "--send-to", self.target, "in.trn")
        self.assertEqual(text.returncode, 1)
        self.assertIn(b"The receipt could not be written", text.stdout)
        self.assertIn(b'"proof":"size"', text.stdout)

    def test_the_same_file_twice_is_refused_unless_asked(self):
        first = self.submit()
        self.assertEqual(first.returncode, 0)
        receipt = json.loads(first.stdout)["receipt"]["id"]
        os.remove(os.path.join(self.drop, "ZELKIFTP.TRN"))
        again = self.submit()
        self.assertEqual(again.returncode, 1)
        out = json.loads(again.stdout)
        self.assertEqual((out["outcome"], out["earlier_receipt"]), ("already sent", receipt))
        self.assertEqual(os.listdir(self.drop), [])
        self.assertEqual(ledger(self.ws)[-1]["event"], "refused")
        text = self.ws.run("submit", "--send-to", self.target, "in.trn")
        self.assertIn(receipt.encode(), text.stdout)
        self.assertIn(b"--again", text.stdout)
        # Asked for, it goes; to another target it goes without asking.
        self.assertEqual(self.submit("--again").returncode, 0)
        other = os.path.join(self.drop, "other")
        os.mkdir(other)
        self.target = f"file://{other}/ZELKIFTP.TRN"
        self.assertEqual(self.submit().returncode, 0)
        self.assertEqual(len(receipts(self.ws)), 3)

    def test_a_target_that_is_one_of_the_runs_own_files_is_refused(self):
        original = self.ws.read("in.trn")
        for target in (self.ws.path("in.trn"), self.ws.path(UPLOAD), self.ws.path("FTPQDA.CFG"),
                       self.ws.path("UPLOAD", "OTHER.TRN"), self.ws.path("RECEIPTS", "x.json"),
                       self.ws.path("FEIN", "..", "in.trn")):
            with self.subTest(target):
                self.target = "file://" + target
                done = self.submit()
                self.assertEqual(done.returncode, 1, done.stdout)
                out = json.loads(done.stdout)
                self.assertEqual((out["outcome"], out["sent"]), ("not sent", False))
                self.assertEqual(self.ws.read("in.trn"), original)
                self.assertEqual(ledger(self.ws), [])

    def test_a_folder_the_user_may_not_write_fails_with_its_name(self):
        command, copy = second_user_command()
        if copy:
            self.addCleanup(shutil.rmtree, copy, True)
        for root, dirs, files in os.walk(self.ws.root):
            for name in [root, *[os.path.join(root, f) for f in files]]:
                os.chown(name, 65534, 65534)
        os.chmod(self.drop, 0o755)  # root's; nobody may not write there
        done = self.ws.run("submit", "--json", "--send-to", self.target, "in.trn",
                           command=command)
        self.assertEqual(done.returncode, 1, done.stdout)
        out = json.loads(done.stdout)
        self.assertEqual((out["outcome"], out["sent"]), ("failed", False))
        self.assertIn(self.drop, out["reason"])
        self.assertEqual(os.listdir(self.drop), [])
        self.assertEqual(receipts(self.ws), [])
        self.assertEqual(ledger(self.ws)[-1]["outcome"], "failed")


class FtpSendTest(unittest.TestCase):
    """Sends to a real FTP server: what it holds, what the receipt and the
    ledger say, and that the password is in none of it."""

    def setUp(self):
        self.ws = Workspace()
        self.addCleanup(self.ws.close)
        self.ws.write("in.trn", transfer_file(N))
        # A host other than --server's takes its password from netrc only.
        with open(os.path.join(self.ws.root, ".netrc"), "w") as f:
            f.write(f"machine 127.0.0.1 login {USER} password {PASSWORD}\n")
        os.chmod(os.path.join(self.ws.root, ".netrc"), 0o600)

    def serve(self, *flags):
        server = UploadServer(*flags)
        self.addCleanup(server.stop)
        return server

    def submit(self, server, *args, **kw):
        return self.ws.run("submit", "--json", *args, "--send-to",
                           server.url + "ZELKIFTP.TRN", "in.trn", **kw)

    def assert_no_password(self, *outputs):
        texts = [*outputs]
        for path in glob.glob(self.ws.path("RECEIPTS", "*")):
            with open(path, "rb") as f:
                texts.append(f.read())
        for text in texts:
            self.assertNotIn(PASSWORD.encode(), text)

    def test_a_proven_send_puts_the_checked_bytes_under_remote(self):
        server = self.serve()
        done = self.submit(server)
        self.assertEqual(done.returncode, 0, done.stdout)
        out = json.loads(done.stdout)
        self.assertEqual(server.files(), ["ZELKIFTP.TRN"])  # the temporary renamed
        self.assertEqual(server.read("ZELKIFTP.TRN"), self.ws.read(UPLOAD))
        self.assertEqual(out["send"]["proof"], "size")
        self.assertEqual(out["send"]["server_size"], len(self.ws.read(UPLOAD)))
        self.assertRegex(out["send"]["temporary"], r"^ZELKIFTP\.TRN\.vqrvfy-[0-9a-f]{8}\.tmp$")
        [path] = receipts(self.ws)
        with open(path) as f:
            receipt = json.load(f)
        self.assertEqual((receipt["target"]["host"], receipt["target"]["port"],
                          receipt["target"]["user"]), ("127.0.0.1", server.port, USER))
        self.assertEqual(receipt["tls"], {"version": "none", "cipher": "none"})
        self.assertTrue(any("in the clear" in n for n in out["notes"]), out["notes"])
        self.assert_no_password(done.stdout, done.stderr)

    def test_a_bare_name_goes_to_the_server_folder_with_its_password(self):
        server = self.serve()
        os.remove(os.path.join(self.ws.root, ".netrc"))
        done = self.ws.run("submit", "--json", "--server", server.url, "--user", USER,
                           "--send-to", "ZELKIFTP.TRN", "in.trn",
                           env={"VQRVFY_FTP_PASSWORD": PASSWORD})
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertEqual(server.read("ZELKIFTP.TRN"), self.ws.read(UPLOAD))
        self.assert_no_password(done.stdout, done.stderr)

    def test_one_target_however_its_user_is_given(self):
        # The user in the URL, or from --user with --server's login: one
        # target, so the second send is refused as a file already sent.
        server = self.serve()
        first = self.ws.run("submit", "--json", "--send-to",
                            f"ftp://{USER}@127.0.0.1:{server.port}/ZELKIFTP.TRN", "in.trn")
        self.assertEqual(first.returncode, 0, first.stdout)
        url = json.loads(first.stdout)["target"]["url"]
        self.assertEqual(url, f"ftp://{USER}@127.0.0.1:{server.port}/ZELKIFTP.TRN")
        second = self.ws.run("submit", "--json", "--server", server.url, "--user", USER,
                             "--send-to", "ZELKIFTP.TRN", "in.trn",
                             env={"VQRVFY_FTP_PASSWORD": PASSWORD})
        self.assertEqual(second.returncode, 1, second.stdout)
        self.assertEqual(json.loads(second.stdout)["outcome"], "already sent")

    def test_the_fetchs_password_never_goes_to_another_host(self):
        server = self.serve()
        os.remove(os.path.join(self.ws.root, ".netrc"))
        done = self.ws.run("submit", "--json", "--send-to",
                           f"ftp://{USER}@localhost:{server.port}/ZELKIFTP.TRN", "in.trn",
                           env={"VQRVFY_FTP_PASSWORD": PASSWORD})
        self.assertNotEqual(done.returncode, 0)
        out = json.loads(done.stdout)
        self.assertEqual((out["sent"], out["outcome"]), (False, "not sent"))
        self.assertIn("netrc", out["reason"])
        if os.path.exists(server.log):  # no login was even tried
            with open(server.log) as f:
                self.assertNotIn(PASSWORD, f.read())

    def test_what_cannot_be_proven_or_placed_is_never_called_sent(self):
        # flags, options, exit status, outcome, files on the server,
        # receipt's proof (None: no receipt), the ledger's last outcome.
        cases = [
            ("no SIZE, no MLST", ["--no-size", "--no-mlst"], [], 1, "sent, not proven",
             ["ZELKIFTP.TRN"], None, "sent, not proven"),
            ("accepted unproven", ["--no-size", "--no-mlst"], ["--accept-unproven"], 1,
             "sent, not proven", ["ZELKIFTP.TRN"], "none (accepted with --accept-unproven)",
             "sent, not proven"),
            ("MLST only", ["--no-size"], [], 0, "proven", ["ZELKIFTP.TRN"], "size", "proven"),
            ("ASCII mode", [], ["--ascii"], 1, "sent, not proven", ["ZELKIFTP.TRN"], None,
             "sent, not proven"),
            ("the server's own hash", ["--hash", "right"], [], 0, "proven", ["ZELKIFTP.TRN"],
             "size and SHA-256 from the server", "proven"),
            ("a hash it cannot give", ["--hash", "garbage"], ["--retries", "0"], 1, "failed",
             [], None, "failed"),
            ("a wrong size", ["--wrong-size"], [], 1, "failed", [], None, "failed"),
            ("the rename refused", ["--refuse-rename"], [], 1, "failed", [], None, "failed"),
        ]
        for name, flags, options, status, outcome, files, proof, last in cases:
            with self.subTest(name):
                ws = Workspace()
                self.addCleanup(ws.close)
                ws.write("in.trn", transfer_file(N))
                shutil.copy(os.path.join(self.ws.root, ".netrc"), ws.root)
                server = self.serve(*flags)
                done = ws.run("submit", "--json", *options, "--send-to",
                              server.url + "ZELKIFTP.TRN", "in.trn")
                self.assertEqual(done.returncode, status, done.stdout)
                out = json.loads(done.stdout)
                self.assertEqual(out["outcome"], outcome)
                self.assertEqual(server.files(), files)
                found = receipts(ws)
                if proof is None:
                    self.assertEqual(found, [])
                else:
                    with open(found[0]) as f:
                        self.assertEqual(json.load(f)["proof"], proof)
                self.assertEqual(ledger(ws)[-1]["outcome"], last)

    def wait_for_transfer(self, server, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if any(".tmp" in n for n in server.files()):
                return
            time.sleep(0.05)
        self.fail("the send never started")

    def start_submit(self, server, *args, env=None):
        full = dict(os.environ, VQRVFY_PAUSE_MS="0", VQRVFY_DISPLAY="log", HOME=self.ws.root)
        full.pop("VQRVFY_FTP_PASSWORD", None)
        full.update(env or {})
        return subprocess.Popen(
            [VQRVFY, "submit", "--json", *args, "--send-to", server.url + "ZELKIFTP.TRN",
             "in.trn"], cwd=self.ws.dir, env=full, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def test_ctrl_c_during_a_send_leaves_nothing_that_looks_complete(self):
        server = self.serve("--stor", "trickle")
        run = self.start_submit(server)
        self.wait_for_transfer(server)
        run.send_signal(signal.SIGINT)
        stdout, stderr = run.communicate(timeout=60)
        self.assertEqual(run.returncode, 130, stderr)
        self.assertIn(b"interrupted", stderr)
        out = check_json_output(["submit", "--json"], stdout)
        self.assertEqual((out["outcome"], out["sent"], out["proven"]),
                         ("interrupted", False, False))
        self.assertEqual(server.files(), [])  # the temporary removed, nothing under REMOTE
        self.assertEqual(ledger(self.ws)[-1]["outcome"], "interrupted")
        self.assertEqual(receipts(self.ws), [])

    def test_a_killed_send_is_reported_and_cleared_by_the_next_submit(self):
        server = self.serve("--stor", "trickle")
        run = self.start_submit(server)
        self.wait_for_transfer(server)
        run.kill()
        run.communicate(timeout=10)
        [left] = server.files()
        self.assertRegex(left, r"\.tmp$")  # never the name REMOTE
        killed = ledger(self.ws)[-1]
        self.assertEqual((killed["event"], killed["temporary"]), ("start", left))
        # The next submit reports the attempt and removes its temporary; its
        # own send trickles too, until its deadline ends it.
        done = self.submit(server, env={"VQRVFY_SEND_DEADLINE_S": "2"})
        self.assertEqual(done.returncode, 1, done.stdout)
        out = json.loads(done.stdout)
        [said] = out["earlier_attempts"]
        self.assertIn(killed["attempt"], said)
        self.assertEqual(server.files(), [])
        events = [(line["event"], line["attempt"]) for line in ledger(self.ws)]
        self.assertIn(("abandoned", killed["attempt"]), events)
        # Reported once: the next run finds nothing open.
        again = self.submit(server, env={"VQRVFY_SEND_DEADLINE_S": "1"})
        self.assertEqual(json.loads(again.stdout)["earlier_attempts"], [])
        # receipts lists every attempt that ended without a receipt.
        listed = self.ws.run("receipts", "--json")
        self.assertEqual(listed.returncode, 0, listed.stderr)
        text = listed.stdout.decode()
        for line in ledger(self.ws):
            if line["event"] == "start":
                self.assertIn(line["attempt"], text)

    def test_no_core_file_holds_the_password_during_a_send(self):
        import resource

        def raise_core_limit():
            resource.setrlimit(resource.RLIMIT_CORE,
                               (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
        server = self.serve("--stor", "trickle")
        full = dict(os.environ, VQRVFY_PAUSE_MS="0", VQRVFY_DISPLAY="log", HOME=self.ws.root)
        run = subprocess.Popen(
            [VQRVFY, "submit", "--send-to", server.url + "ZELKIFTP.TRN", "in.trn"],
            cwd=self.ws.dir, env=full, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, preexec_fn=raise_core_limit)
        self.wait_for_transfer(server)
        run.send_signal(signal.SIGABRT)
        run.wait(timeout=30)
        self.assertNotEqual(run.returncode, 0)
        self.assertEqual([n for n in os.listdir(self.ws.dir) if n.startswith("core")], [])

    def test_a_server_whose_disk_fills_gets_nothing_that_looks_complete(self):
        # The server's folder on an ext4 of 1 MB, the file larger.
        if os.geteuid() != 0:
            skip_or_fail_in_ci("a full disk needs root to mount it")
        image = tempfile.mktemp(prefix="vq-disk-")
        self.addCleanup(lambda: os.path.exists(image) and os.remove(image))
        with open(image, "wb") as f:
            f.truncate(1024 * 1024)
        subprocess.run(["mkfs.ext4", "-q", "-F", image], check=True, capture_output=True)
        server = self.serve()
        mounted = subprocess.run(["mount", "-o", "loop", image, server.dir], capture_output=True)
        if mounted.returncode != 0:
            skip_or_fail_in_ci(f"cannot mount a loop device: {mounted.stderr!r}")
        self.addCleanup(subprocess.run, ["umount", server.dir])
        shutil.rmtree(os.path.join(server.dir, "lost+found"), ignore_errors=True)
        self.ws.write("in.trn", transfer_file(6000))  # 1.5 MB
        done = self.submit(server, "--retries", "0")
        self.assertEqual(done.returncode, 1, done.stdout)
        out = json.loads(done.stdout)
        self.assertEqual((out["outcome"], out["sent"]), ("failed", False))
        self.assertEqual([n for n in os.listdir(server.dir) if n != "lost+found"], [])
        self.assertEqual(receipts(self.ws), [])


class UsageTest(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()
        self.addCleanup(self.ws.close)
        self.ws.write("in.trn", transfer_file(3))

    def test_what_submit_does_not_take_is_a_usage_error_and_sends_nothing(self):
        cases = [
            ("no target", []),
            ("a result file", ["--result", "--send-to", "file:///tmp/x/Y"]),
            ("a bare name without --server", ["--send-to", "ZELKIFTP.TRN"]),
            ("a control character", ["--send-to", "ftp://127.0.0.1/a\rDELE x"]),
            ("an encoded control character", ["--send-to", "ftp://127.0.0.1/a%0d%0aDELE%20x"]),
            ("a password in the URL", ["--send-to", "ftp://prov:hunter2@127.0.0.1/x"]),
            ("retries that are no number", ["--retries", "many", "--send-to", "file:///tmp/x/Y"]),
        ]
        for name, args in cases:
            with self.subTest(name):
                done = self.ws.run("submit", "--json", *args, "in.trn")
                self.assertEqual(done.returncode, 2, done.stdout)
                out = json.loads(done.stdout)
                self.assertEqual((out["sent"], out["proven"]), (False, False))
                self.assertNotIn("hunter2", done.stdout.decode() + done.stderr.decode())
                self.assertFalse(os.path.exists(self.ws.path("RECEIPTS")))
                self.assertFalse(os.path.exists(self.ws.path(UPLOAD)))


if __name__ == "__main__":
    unittest.main()
