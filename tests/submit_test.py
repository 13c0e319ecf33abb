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
from cli_support import (VQRVFY, Workspace, check_json_output,  # noqa: E402
                         load_schema, need_jsonschema, second_user_command,
                         transfer_file)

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
