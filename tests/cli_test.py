#!/usr/bin/env python3
"""The vqrvfy command as operators and scripts run it: outcomes and exit
statuses, --json, usage errors, settings, passwords, long names."""

import fcntl
import hashlib
import json
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_support import (FEIN, FTP_ID, SETTINGS, SETTINGS_FIELDS,  # noqa: E402
                         SETTINGS_SIZE, SUFFIX, TABLE_LINES, TABLE_NAME,
                         VQRVFY, FtpServer, Workspace, check_json_output,
                         command_args, lines_bytes, result_record,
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


class VerdictTest(unittest.TestCase):
    """'U', "ready" and exit 0 only when they are true; no run loses a file
    it was given."""

    def setUp(self):
        self.ws = Workspace()

    def tearDown(self):
        self.ws.close()

    def verify(self, *args):
        done = self.ws.run("verify", "--json", *args)
        return done.returncode, json.loads(done.stdout)

    def assert_not_ready(self, code, out, error):
        self.assertEqual(code, 1)
        self.assertEqual((out["ready"], out["submitted"]), (False, False))
        self.assertEqual(len(out["errors"]), 1)
        self.assertIn(error, out["errors"][0])
        self.assertIsNone(out["upload_file"])

    def test_a_blank_provider_never_passes(self):
        blank_line_table = ["PROV0001 123456789 01", "PROV0002 234567890 00", ""]
        cases = [  # name, settings (None: no file), table
            ("no settings file", None, blank_line_table),
            ("a blank FTP ID", {"ftp-id": ""}, blank_line_table),
            ("a table line with the ID and nothing after it", {"ftp-id": "PROV0001"},
             ["PROV0001"]),
        ]
        for name, settings, table in cases:
            with self.subTest(name):
                if os.path.exists(self.ws.path("FTPQDA.CFG")):
                    os.unlink(self.ws.path("FTPQDA.CFG"))
                if settings is not None:
                    self.ws.run("settings", "init", *Workspace.settings_args(settings),
                                check=True)
                self.ws.write_table(table)
                code, out = self.verify(self.ws.write("DATA.TRN", transfer_file(N)))
                self.assert_not_ready(code, out, "was not found in the FEIN table!")
                self.assertFalse(os.path.exists(self.ws.path("UPLOAD", "ZELKIFTP.TRN")))

    def test_a_settings_file_that_is_not_one_record_is_refused_and_kept(self):
        with open(self.ws.path("FTPQDA.CFG"), "rb") as f:
            whole = f.read()
        for size, words in ((0, "too short"), (2700, "too short"), (2721, None),
                            (2722, "too long")):
            with self.subTest(size=size):
                body = (whole + b"X")[:size]
                with open(self.ws.path("FTPQDA.CFG"), "wb") as f:
                    f.write(body)
                code, out = self.verify(self.ws.write("DATA.TRN", transfer_file(N)))
                if words is None:
                    self.assertEqual((code, out["ready"]), (0, True))
                    continue
                self.assert_not_ready(
                    code, out, f"Settings file FTPQDA.CFG is {words}!\r\n\r\nIt holds "
                    f"{size:,} bytes")
                self.assertEqual(self.ws.read("FTPQDA.CFG"), body)

    def test_a_file_the_run_replaces_is_refused_as_its_data(self):
        self.assertEqual(self.verify(self.ws.write("DATA.TRN", transfer_file(N)))[0], 0)
        staged = self.ws.read("UPLOAD", "ZELKIFTP.TRN")
        os.link(self.ws.path("UPLOAD", "ZELKIFTP.TRN"), self.ws.path("hard.trn"))
        os.symlink("UPLOAD/ZELKIFTP.TRN", self.ws.path("soft.trn"))
        left = self.ws.path("UPLOAD", "ZELKIFTP.TRN.tmp-abcdef")
        with open(left, "wb") as f:
            f.write(staged)
        with open(self.ws.path("FEINTBL.FLE"), "wb") as f:
            f.write(staged)
        empty = self.ws.path("nothing-served")
        os.mkdir(empty)
        cases = [  # name, data file, arguments
            ("the upload file, the fetch failing", "UPLOAD/ZELKIFTP.TRN",
             ["--server", empty]),
            ("the upload file", "UPLOAD/ZELKIFTP.TRN", []),
            ("a hard link to the upload file", "hard.trn", []),
            ("a symbolic link to the upload file", "soft.trn", []),
            ("the FEIN table", "FEINTBL.FLE", []),
            ("a leftover temporary", "UPLOAD/ZELKIFTP.TRN.tmp-abcdef", []),
        ]
        for name, data, args in cases:
            with self.subTest(name):
                before = self.ws.read(data)
                code, out = self.verify(*args, data)
                self.assert_not_ready(code, out, "is a file this run replaces!")
                self.assertEqual(self.ws.read(data), before)
                self.assertEqual(self.ws.read("UPLOAD", "ZELKIFTP.TRN"), staged)
                self.assertTrue(os.path.exists(left))
                self.assertFalse([n for n in out["notes"] if "the module wrote" in n])

    def test_a_data_file_named_like_the_upload_file_is_not_called_the_modules(self):
        os.mkdir(self.ws.path("elsewhere"))
        self.ws.write("elsewhere/ZELKIFTP.TRN", transfer_file(N))
        self.ws.write_table(["OTHER001 987654321 00"])
        code, out = self.verify("elsewhere/ZELKIFTP.TRN")
        self.assert_not_ready(code, out, "was not found in the FEIN table!")
        self.assertFalse([n for n in out["notes"] if "the module wrote" in n])
        done = self.ws.run("verify", "elsewhere/ZELKIFTP.TRN")
        self.assertNotIn("the module wrote", done.stdout.decode())

    def test_a_run_that_fails_part_way_leaves_no_earlier_upload_file(self):
        unreadable = transfer_file(N)
        unreadable[7] += "past the record"
        cases = [("the provider is not found", transfer_file(N), ["OTHER001 987654321 00"]),
                 ("record 8 cannot be read", unreadable, TABLE_LINES)]
        for name, records, table in cases:
            with self.subTest(name):
                self.ws.write_table(TABLE_LINES)
                self.assertEqual(self.verify(self.ws.write("GOOD.TRN", transfer_file(3)))[0], 0)
                self.ws.write_table(table)
                code, out = self.verify(self.ws.write("DATA.TRN", records))
                self.assertEqual((code, out["result"]), (1, "E"))
                self.assertEqual(os.listdir(self.ws.path("UPLOAD")), [])

    def test_a_lock_file_of_another_kind_is_named_for_what_it_is(self):
        self.ws.write("DATA.TRN", transfer_file(N))
        lock = self.ws.path("VQRVFY.LCK")
        cases = [("a FIFO", lambda: os.mkfifo(lock), "is a FIFO (a named pipe)", "rm"),
                 ("a link", lambda: os.symlink("/etc/hostname", lock),
                  "is a symbolic link to /etc/hostname", "rm"),
                 ("a dangling link", lambda: os.symlink("nowhere", lock),
                  "is a symbolic link to nowhere", "rm"),
                 ("a folder", lambda: os.mkdir(lock), "is a folder", "rmdir")]
        for name, make, words, remove in cases:
            for args in (["verify", "DATA.TRN"], ["settings", "set", "--header-code", "X"]):
                with self.subTest(name, command=args[0]):
                    if os.path.lexists(lock):
                        os.unlink(lock)  # the one settings init made
                    make()
                    try:
                        done = self.ws.run(*args, timeout=30)
                    finally:
                        (os.rmdir if os.path.isdir(lock) and not os.path.islink(lock)
                         else os.unlink)(lock)
                    err = done.stderr.decode()
                    self.assertEqual(done.returncode, 1, err)
                    self.assertIn(f"VQRVFY.LCK in {self.ws.dir} {words}", err)
                    self.assertIn("not the lock file vqrvfy makes", err)
                    self.assertIn(f"run '{remove} {lock}'", err)
                    self.assertNotIn("Too many levels", err)
                    self.assertNotIn("Inappropriate ioctl", err)

    def test_why_points_at_what_the_counts_missed(self):
        # A transfer file given with --result, and records after the last
        # trailer: the Why says what inspect sees.
        self.ws.write("DATA.TRN", transfer_file(N))
        code, out = self.verify("--result", "DATA.TRN")
        self.assertEqual(code, 1)
        self.assertEqual(out["diagnosis"]["trailers_found"], 0)
        self.assertEqual(out["diagnosis"]["looks_like"], "transfer")
        text = "\n".join(out["diagnosis"]["text"])
        self.assertIn("no trailer was found", text)
        self.assertIn("without --result", text)
        self.ws.write("AFTER.TRN", transfer_file(N) + [transfer_file(2)[1]])
        code, out = self.verify("AFTER.TRN")
        self.assertEqual(code, 1)
        self.assertEqual((out["diagnosis"]["records_after_trailer"],
                          out["diagnosis"]["first_after_trailer"]), (1, N + 3))
        self.assertIn(f"1 record follows the last trailer, from line {N + 3}",
                      "\n".join(out["diagnosis"]["text"]))

    def test_a_failed_own_check_is_never_called_ready(self):
        records = transfer_file(N)
        records[5] = records[5][:100] + "\r" + records[5][101:]
        self.ws.write("DATA.TRN", records)
        code, out = self.verify("DATA.TRN")
        self.assertEqual((code, out["result"]), (1, "U"))
        self.assertEqual((out["ready"], out["submitted"]), (False, False))
        self.assertFalse(out["staged_check"]["ok"])
        diagnosis = out["diagnosis"]
        self.assertEqual((diagnosis["line"], diagnosis["column"]), (6, 101))
        text = self.ws.run("verify", "DATA.TRN").stdout.decode()
        headline = text.splitlines()[0]
        self.assertNotIn("is ready", headline)
        self.assertIn("not ready", headline)
        self.assertIn("so nothing was submitted", text)
        self.assertIn("line 6 of the data file has a CR at column 101", text)


class DialogsTest(unittest.TestCase):
    """The module's dialogs reach the command in its own process: nothing
    goes through a file of the command's, and an operator's record: file is
    still written, or its failure said."""

    def setUp(self):
        self.ws = Workspace()
        self.tmp = os.path.join(self.ws.root, "tmp")
        os.mkdir(self.tmp)

    def tearDown(self):
        self.ws.close()

    def verify(self, name, env):
        done = self.ws.run("verify", "--json", name, env=env)
        return done, json.loads(done.stdout)

    def test_error_messages_reach_the_output_whatever_tmpdir_holds(self):
        name = self.ws.write("EMPTY.TRN", [])
        for case, tmpdir in (("usable", self.tmp), ("missing", "/nonexistent/tmp"),
                             ("a plain file", self.ws.path("EMPTY.TRN"))):
            with self.subTest(case):
                done, out = self.verify(name, {"TMPDIR": tmpdir})
                self.assertEqual((done.returncode, out["result"]), (1, "E"), done.stderr)
                self.assertEqual(out["errors"], [
                    "VERIFICATION ERROR: EOF upon reading VQR Transfer file!"
                    "\r\n\r\nReturn Code: 10"])
        # A large run leaves nothing behind in TMPDIR: no line per refresh.
        name = self.ws.write("BIG.TRN", transfer_file(20000))
        done, out = self.verify(name, {"TMPDIR": self.tmp})
        self.assertEqual(out["result"], "U")
        self.assertEqual(os.listdir(self.tmp), [])

    def test_an_operators_record_file_gets_every_dialog(self):
        record = os.path.join(self.ws.root, "dialogs.jsonl")
        with open(record, "w") as f:
            f.write('{"earlier":1}\n')
        name = self.ws.write("DATA.TRN", transfer_file(N))
        done, out = self.verify(name, {"VQRVFY_DISPLAY": "record:" + record})
        self.assertEqual(out["result"], "U")
        with open(record) as f:
            lines = [json.loads(line) for line in f]
        self.assertEqual(lines[0], {"earlier": 1})
        # One line per refresh (every 10 records and the last), no notice.
        self.assertEqual([d["panel"] for d in lines[1:]], ["TRANSDLG"] * 3)
        self.assertEqual(lines[-1]["status"], f"Verifying: Processing record - {N + 2:10d}")
        name = self.ws.write("EMPTY.TRN", [])
        done, out = self.verify(name, {"VQRVFY_DISPLAY": "record:" + record})
        with open(record) as f:
            last = json.loads(f.readlines()[-1])
        self.assertEqual(last["message"], out["errors"][0])

    def test_a_record_file_that_cannot_be_written_is_said(self):
        # A record path never blocks a run nor swallows its dialogs: what is
        # no regular file is refused with the notice, the dialogs go to
        # stderr instead; a regular file gets every GS call.
        fifo = os.path.join(self.ws.root, "fifo")
        os.mkfifo(fifo)
        read_fifo = os.path.join(self.ws.root, "read-fifo")
        os.mkfifo(read_fifo)
        cases = [  # name, record path, refused
            ("a missing folder", os.path.join(self.ws.root, "no-such-folder", "d.jsonl"), True),
            ("a FIFO nobody reads", fifo, True),
            ("a FIFO someone reads", read_fifo, True),
            ("a device", "/dev/null", True),
            ("a folder", self.ws.root, True),
            ("a regular file", os.path.join(self.ws.root, "d.jsonl"), False),
        ]
        big = self.ws.write("BIG.TRN", transfer_file(3000))
        for case, record, refused in cases:
            with self.subTest(case):
                reader = None
                if record == read_fifo:
                    reader = subprocess.Popen(["cat", read_fifo], stdout=subprocess.DEVNULL)
                try:
                    done, out = self.verify(big, {"VQRVFY_DISPLAY": "record:" + record})
                finally:
                    if reader:
                        reader.kill()
                        reader.wait()
                self.assertEqual(out["result"], "U", done.stderr)
                said = ("The dialog record " + record + " cannot be written").encode()
                if refused:
                    self.assertIn(said, done.stderr)
                    continue
                self.assertNotIn(said, done.stderr)
                with open(record, encoding="latin-1") as f:
                    panels = [json.loads(line)["panel"] for line in f]
                # One refresh every ten records and the last one, besides
                # the command's FETCH notice, which no record holds.
                self.assertEqual(panels, ["TRANSDLG"] * (3002 // 10 + 1))
        name = self.ws.write("EMPTY.TRN", [])
        record = os.path.join(self.ws.root, "no-such-folder", "dialogs.jsonl")
        done, out = self.verify(name, {"VQRVFY_DISPLAY": "record:" + record})
        self.assertEqual(out["errors"][0][:46],
                         "VERIFICATION ERROR: EOF upon reading VQR Trans")
        # It is said on stderr, and the operator still sees the dialog there.
        self.assertIn(("The dialog record " + record + " cannot be written").encode(),
                      done.stderr)
        self.assertIn(b"Error!\nVERIFICATION ERROR: EOF upon reading", done.stderr)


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


EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                        "examples")


class InspectTest(unittest.TestCase):
    """vqrvfy inspect: a second reading that names each problem's line and
    foretells the outcome, checked against real runs of the module."""

    def setUp(self):
        self.ws = Workspace()

    def tearDown(self):
        self.ws.close()

    def inspect(self, *args):
        done = self.ws.run("inspect", "--json", *args)
        return done.returncode, json.loads(done.stdout)

    def test_the_shipped_broken_example(self):
        broken = os.path.join(EXAMPLES, "BROKEN.TRN")
        done = self.ws.run("inspect", broken)
        self.assertEqual(done.returncode, 1, done.stderr)
        text = done.stdout.decode()
        self.assertIn(broken + ":5:251: error: data past the record: expected "
                      "blanks after column 248, found \"7\"", text)
        self.assertIn("Reading record 5 of VQR Transfer file!", text)
        status, out = self.inspect(broken)
        self.assertEqual((status, out["exit_status"]), (1, 1))
        self.assertEqual(out["problems"][0]["line"], 5)
        self.assertEqual(out["prediction"]["result_code"], "E")
        self.assertEqual(out["totals"]["errors"], 1)

    def test_prediction_agrees_with_the_module(self):
        cases = [(name, records, args) for name, records, args, *_ in OUTCOMES
                 if "--file-type" not in args]
        for name in ("SUBMISSION.TRN", "BROKEN.TRN"):
            with open(os.path.join(EXAMPLES, name), "rb") as f:
                cases.append((name, f.read(), []))
        # A lone CR inside a record: the module copies it into the upload
        # file, whose line then breaks, unless a stamp covers it.
        for case, line, offset in (("CR inside a data record", 6, 100),
                                   ("CR under a data record's FEIN", 6, 235),
                                   ("CR under the header's text", 0, 40),
                                   ("CR between the header's stamps", 0, 11),
                                   ("CR under the trailer's FTP ID", N + 1, 25)):
            records = transfer_file(N)
            records[line] = records[line][:offset] + "\r" + records[line][offset + 1:]
            cases.append((case, records, []))
        for name, records, args in cases:
            with self.subTest(name):
                path = self.ws.path("DATA")
                with open(path, "wb") as f:
                    f.write(records if isinstance(records, bytes)
                            else lines_bytes(records))
                status, seen = self.inspect(*args, "DATA")
                run = json.loads(self.ws.run("verify", "--json", *args,
                                             "DATA").stdout)
                told = seen["prediction"]
                self.assertEqual(told["result_code"], run["result"])
                message = told.get("message") or ""
                self.assertNotIn("\0", message)
                self.assertEqual([message] if message else [], run["errors"])
                # The module's result and the command's own check: the
                # whole outcome, exit status included.
                self.assertEqual(status, run["exit_status"])
                check = told["own_check"]
                self.assertEqual(check is None, run["staged_check"] is None)
                if check is not None:
                    self.assertEqual(check["passes"], run["staged_check"]["ok"])
                    self.assertEqual(check["passes"], run["ready"])

    def test_refusals(self):
        done = self.ws.run("inspect", "NOWHERE.TRN")
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"NOWHERE.TRN", done.stderr)
        self.assertEqual(self.ws.run("inspect").returncode, 2)
        os.mkdir(self.ws.path("FOLDER"))
        self.assertEqual(self.ws.run("inspect", "FOLDER").returncode, 1)
        # Nothing is written: no upload folder, no table.
        self.assertFalse(os.path.exists(self.ws.path("UPLOAD")))


# name, records (or bytes), extra arguments, lines the diagnosis must hold.
N25 = transfer_file(25)
DIAGNOSES = [
    ("trailer states too many", transfer_file(149, trailer_count=302), [],
     ["trailer at line 151 states 302 records; 151 records were written "
      "(header, 149 data records, trailer): 151 lines are missing or the "
      "trailer is wrong"]),
    ("trailer counts the data only", transfer_file(25, trailer_count=25), [],
     ["trailer at line 27 states 25 records; 27 records were written (header, "
      "25 data records, trailer): 2 records more than the trailer states: "
      "lines were added or the trailer is wrong"]),
    ("header inserted", transfer_file(25, header=False, trailer_count=25), [],
     ["trailer at line 26 states 25 records (26 with the inserted header); 27 "
      "records were written (header, 25 data records, trailer): 1 record more"]),
    ("count not digits", N25[:-1] + [N25[-1][:14] + "ABCD1234" + N25[-1][22:]],
     [], ['states "ABCD1234" records; 27 records were written', "is not a number"]),
    ("data past the record", N25[:2] + [N25[2] + "  X"] + N25[3:], [],
     ["Return Code 04: a record whose length does not fit",
      "line 3 is 251 characters long; records are 248: data past the record: "
      "expected blanks after column 248, found \"X\""]),
    ("cut last line", lines_bytes(N25)[:-300], [],
     ["line 26 is 200 characters long; records are 248: cut last line"]),
    ("empty", b"", [], ["Return Code 10: the end of the file", "the file is empty (0 bytes)"]),
    ("result counts differ", result_file(25, stated=25), ["--result"],
     ["the trailers state 25 records in all; 27 records were counted (header, "
      "25 data records, trailer): 2 records more"]),
]


class DiagnosisTest(unittest.TestCase):
    """vqrvfy verify explains each 'E' after the module's own message."""

    def setUp(self):
        self.ws = Workspace()

    def tearDown(self):
        self.ws.close()

    def run_on(self, records, *args):
        with open(self.ws.path("DATA"), "wb") as f:
            f.write(records if isinstance(records, bytes) else lines_bytes(records))
        text = self.ws.run("verify", *args, "DATA").stdout.decode()
        out = json.loads(self.ws.run("verify", "--json", *args, "DATA").stdout)
        return text, out

    def test_each_failure_says_where_and_why(self):
        for name, records, args, wanted in DIAGNOSES:
            with self.subTest(name):
                text, out = self.run_on(records, *args)
                self.assertEqual(out["result"], "E")
                why = text[text.index("Why:"):]
                for words in wanted:
                    self.assertIn(words, why)
                self.assertTrue(any(wanted[-1] in line
                                    for line in out["diagnosis"]["text"]))

    def test_structured_fields(self):
        _, out = self.run_on(transfer_file(149, trailer_count=302))
        d = out["diagnosis"]
        self.assertEqual((d["trailer_line"], d["trailer_states"], d["records"],
                          d["headers"], d["data_records"], d["trailers"]),
                         (151, "00000302", 151, 1, 149, 1))
        self.assertFalse(out["submitted"])
        _, out = self.run_on(N25[:2] + [N25[2] + "  X"] + N25[3:])
        d = out["diagnosis"]
        self.assertEqual((d["return_code"], d["line"], d["column"], d["line_length"],
                          d["record_length"]), ("04", 3, 251, 251, 248))

    def test_a_run_that_passes_has_none(self):
        text, out = self.run_on(transfer_file(25))
        self.assertEqual(out["result"], "U")
        self.assertIsNone(out["diagnosis"])
        self.assertTrue(out["submitted"])
        self.assertNotIn("Why:", text)

    def test_a_failed_run_says_its_summary_submitted_nothing(self):
        text, _ = self.run_on(transfer_file(25, trailer_count=25))
        self.assertIn("this run failed, so nothing was submitted", text)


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

    def test_help_lists_every_option_within_80_columns(self):
        common = {"--directory", "--help", "--version"}
        verify = {"--result", "--file-type", "--server", "--user",
                  "--require-tls", "--json"}
        settings = {"--json", "--force",
                    *[f"--{name}" for name in SETTINGS_FIELDS
                      if not name.startswith("fein")]}
        submit = {"--send-to", "--no-rename", "--ascii", "--accept-unproven",
                  "--retries", "--again"}
        receipts = {"--json"}
        config = {"--server", "--user", "--send-to", "--require-tls", "--retries",
                  "--json"}
        everything = common | verify | settings | submit | receipts | config
        # (arguments, the options that help names: exactly these)
        topics = [
            (["--help"], everything),
            (["help"], everything),
            (["submit", "--help"], common | verify | submit),
            (["help", "receipts"], common | receipts),
            (["config", "show", "--help"], common | config),
            (["verify", "--help"], common | verify),
            (["help", "verify"], common | verify),
            (["settings", "--help"], common | settings),
            (["settings", "set", "-h"], common | settings),
        ]
        for args, options in topics:
            with self.subTest(args=args):
                done = self.ws.run(*args)
                self.assertEqual(done.returncode, 0)
                text = done.stdout.decode()
                wide = [line for line in text.splitlines() if len(line) > 80]
                self.assertEqual(wide, [])
                self.assertEqual(set(re.findall(r"(?<![\w-])--[a-z0-9-]+", text)),
                                 options)
                self.assertIn("-C DIR", text)
                if "--server" in options:
                    self.assertIn("VQRVFY_FTP_PASSWORD", text)
                    self.assertIn("netrc", text)
        # Every option the help names is one the command takes.
        for option in sorted(common | verify):
            with self.subTest(option=option):
                done = self.ws.run("verify", option, "--help")
                self.assertNotIn(b"unknown option", done.stderr)
        for command, options in (("settings", settings), ("submit", verify | submit),
                                 ("receipts", receipts), ("config", config)):
            for option in sorted(options):
                with self.subTest(command=command, option=option):
                    done = self.ws.run(command, option, "--help")
                    self.assertNotIn(b"unknown option", done.stderr)

    def test_the_build_finds_its_library_in_the_build_folder_only(self):
        # An empty entry in the RUNPATH would make the loader look in the
        # current folder too, where anyone may have put a libvqrvfy.so.
        done = subprocess.run(["readelf", "-d", VQRVFY], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, check=True)
        paths = re.findall(r"\((?:RUNPATH|RPATH)\)\s+Library r\w*path: \[(.*)\]",
                           done.stdout.decode())
        for path in paths:
            entries = path.split(":")
            self.assertNotIn("", entries, f"RUNPATH {path!r}")
            for entry in entries:
                self.assertTrue(entry.startswith(("/", "$ORIGIN")), f"RUNPATH {path!r}")

    def test_version_is_the_builds_and_the_loaded_librarys(self):
        # The command names the loaded library's version only where it
        # differs from its own: one version means the command, the library
        # it loaded and the build all agree.
        expected = os.environ.get("VQRVFY_EXPECTED_VERSION", "")
        self.assertRegex(expected, r"^\d+\.\d+\.\d+$")
        for args in (["--version"], ["settings", "--version"]):
            with self.subTest(args=args):
                done = self.ws.run(*args)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout.decode(), f"vqrvfy {expected}\n")
        done = self.ws.run("verify", "--json", "--version")
        self.assertEqual(one_json_object(self, done),
                         {"schema_version": 1, "version": expected, "exit_status": 0})


class SettingsTest(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace(settings=False)

    def tearDown(self):
        self.ws.close()

    def field(self, data, name):
        at, width = SETTINGS_FIELDS[name]
        return data[at:at + width].decode("latin-1")

    def test_a_full_disk_is_said_in_the_systems_words(self):
        # A small tmpfs, filled up: the settings edit cannot write its new
        # file, says why as the system does, and leaves the old one whole.
        if os.geteuid() != 0:
            skip_or_fail_in_ci("mounting a small tmpfs needs root")
        disk = os.path.join(self.ws.root, "disk")
        os.mkdir(disk)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", disk],
                                 capture_output=True)
        if mounted.returncode != 0:
            skip_or_fail_in_ci(f"cannot mount a tmpfs: {mounted.stderr!r}")
        try:
            self.assertEqual(self.ws.run("-C", disk, "settings", "init",
                                         *Workspace.settings_args(SETTINGS)).returncode, 0)
            with open(os.path.join(disk, "FTPQDA.CFG"), "rb") as f:
                before = f.read()
            fd = os.open(os.path.join(disk, "filler"), os.O_WRONLY | os.O_CREAT)
            try:
                while os.write(fd, b"x" * 4096) > 0:
                    pass
            except OSError:
                pass
            finally:
                os.close(fd)
            done = self.ws.run("-C", disk, "settings", "set", "--header-code", "X")
            err = done.stderr.decode()
            self.assertEqual(done.returncode, 1, err)
            self.assertIn(f"cannot write {disk}/FTPQDA.CFG: No space left on device", err)
            self.assertNotIn("file status", err)
            with open(os.path.join(disk, "FTPQDA.CFG"), "rb") as f:
                self.assertEqual(f.read(), before)
        finally:
            subprocess.run(["umount", disk], check=True)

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


def with_json(args):
    """args with --json right after the command word."""
    for i, a in enumerate(args):
        if a in ("verify", "settings"):
            return args[:i + 1] + ["--json"] + args[i + 1:]
    raise ValueError(f"no command in {args}")


def one_json_object(test, done):
    """stdout as one JSON object on one line, in the shape its command's
    schema gives; its exit_status is the process's."""
    text = done.stdout.decode("utf-8")  # strict: valid UTF-8 or an error
    test.assertEqual(text.count("\n"), 1, text)
    test.assertTrue(text.endswith("\n"), text)
    out = check_json_output(command_args(done.args), done.stdout)
    if "exit_status" in out or done.returncode != 0:
        test.assertEqual(out["exit_status"], done.returncode)
    return out


# Usage errors with --json among the options, wherever it stands: one JSON
# object, status 2. (arguments, words of the error)
JSON_USAGE_ERRORS = [
    (["verify", "--json"], "needs the data file"),
    (["verify", "--json", "A.TRN", "B.TRN"], "is extra"),
    (["frobnicate", "--json"], "unknown command"),
    (["--json", "verify", "A.TRN"], "options follow the command"),
    (["verify", "--json", "--bogus", "A.TRN"], "unknown option --bogus"),
    (["verify", "--bogus", "A.TRN", "--json"], "unknown option --bogus"),
    (["verify", "--json=yes", "A.TRN"], "takes no value"),
    (["verify", "--file-type", "x", "--json", "A.TRN"], "one digit"),
    (["verify", "--json", "A.TRN", "--server"], "needs a value"),
    (["verify", "--json", "--require-tls", "A.TRN"], "needs an ftp:// server"),
    (["verify", "--json", "--server", "http://h/", "A.TRN"], "ftp://, ftps://"),
    (["verify", "--json", "--password=hunter2", "A.TRN"], "VQRVFY_FTP_PASSWORD"),
    (["verify", "--json", "--user", "a\r\nQUIT", "A.TRN"], "control character"),
    (["settings", "--json"], "needs an action"),
    (["settings", "set", "--json", "--ftp-id", "NINECHARS"], "holds 8"),
    (["settings", "init", "--json", "--header-code", "a\nb"], "printable ASCII"),
    (["settings", "show", "--json", "--force"], "belongs to 'settings init'"),
]


def hold_folder(ws):
    """Holds the working folder's lock as another run would."""
    f = open(ws.path("VQRVFY.LCK"), "a")
    fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
    return f


def long_folder(ws):
    base = len(ws.dir) + 1
    path = ws.path("d" * (80 - base))
    os.mkdir(path)
    shutil.copy(ws.path("FTPQDA.CFG"), path)
    return path


# Runs that cannot start, each the same with and without --json:
# (name, arguments given the workspace, exit status, words of the reason,
# what to set up first: returns something to close afterwards, or None).
CANNOT_START = [
    ("missing file", lambda ws: ["verify", "NO-SUCH.TRN"], 1, "NO-SUCH.TRN", None),
    ("missing server folder",
     lambda ws: ["verify", "--server", ws.path("nowhere"), "A.TRN"], 1,
     "does not exist", None),
    ("bad option", lambda ws: ["verify", "--bogus", "A.TRN"], 2,
     "unknown option", None),
    ("working folder missing",
     lambda ws: ["-C", "no-such-dir", "verify", ws.path("A.TRN")], 1,
     "cannot enter the working folder", None),
    ("working folder is a file",
     lambda ws: ["-C", "A.TRN", "verify", ws.path("A.TRN")], 1,
     "cannot enter the working folder", None),
    ("working folder too long",
     lambda ws: ["-C", long_folder(ws), "verify", ws.path("A.TRN")], 1,
     "at most 76", None),
    ("folder in use by another run", lambda ws: ["verify", "A.TRN"], 1,
     "another verification is running", hold_folder),
    ("settings file is a folder", lambda ws: ["verify", "A.TRN"], 1,
     "is a folder", lambda ws: os.rename(ws.path("FTPQDA.CFG"), ws.path("x")) or
     os.mkdir(ws.path("FTPQDA.CFG"))),
    ("no settings file to show", lambda ws: ["settings", "show"], 1,
     "there is no", lambda ws: os.remove(ws.path("FTPQDA.CFG"))),
    ("TLS for a folder", lambda ws: ["verify", "--require-tls", "A.TRN"], 2,
     "needs an ftp:// server", None),
]


class JsonForScriptsTest(unittest.TestCase):
    """--json: one JSON object on stdout whatever happens, valid UTF-8."""

    def setUp(self):
        self.ws = Workspace()
        self.ws.write("A.TRN", transfer_file(3))

    def tearDown(self):
        self.ws.close()

    def test_usage_errors_are_json_too(self):
        for args, words in JSON_USAGE_ERRORS:
            with self.subTest(args=args):
                done = self.ws.run(*args)
                self.assertEqual(done.returncode, 2, done.stderr)
                out = one_json_object(self, done)
                self.assertEqual(list(out), ["schema_version", "error", "exit_status"])
                self.assertIn(words, out["error"])
                self.assertNotIn("hunter2", done.stdout.decode())
                self.assertNotIn("QUIT", done.stdout.decode())

    def test_runs_that_cannot_start(self):
        for name, make_args, status, words, setup in CANNOT_START:
            with self.subTest(name):
                ws = Workspace()
                try:
                    ws.write("A.TRN", transfer_file(3))
                    held = setup(ws) if setup else None
                    args = make_args(ws)
                    text = ws.run(*args)
                    done = ws.run(*with_json(args))
                    if held:
                        held.close()
                    # The same status either way; the reason on stderr.
                    self.assertEqual(text.returncode, status, text.stderr)
                    self.assertEqual(done.returncode, status, done.stderr)
                    self.assertEqual(text.stdout, b"")
                    self.assertIn(words, text.stderr.decode())
                    out = one_json_object(self, done)
                    self.assertEqual(list(out), ["schema_version", "error", "exit_status"])
                    self.assertIn(words, out["error"])
                    self.assertFalse(os.path.exists(ws.path("UPLOAD",
                                                            "ZELKIFTP.TRN")))
                finally:
                    ws.close()

    def test_text_is_utf8(self):
        # (folder name as bytes, the same as JSON text): valid UTF-8 stays
        # the same characters; each byte that is not becomes U+FFFD.
        names = [
            ("w\u00fc".encode(), "w\u00fc"),
            ("\u65e5\u672c \u2603".encode(), "\u65e5\u672c \u2603"),
            # The text that \u00XX per byte would have made of "wü": valid.
            ("w\u00c3\u00bc".encode(), "w\u00c3\u00bc"),
            (b"w\xfc", "w\ufffd"),                # Latin-1, not UTF-8
            (b"w\xc3", "w\ufffd"),                # a cut sequence
            (b"w\xc0\xbc", "w\ufffd\ufffd"),      # an overlong form
            (b"w\xed\xa0\x80", "w\ufffd\ufffd\ufffd"),  # a surrogate
        ]
        root = self.ws.root.encode()
        for raw, text in names:
            with self.subTest(raw=raw):
                folder = os.path.join(root, raw)
                os.mkdir(folder)
                shutil.copy(self.ws.path("FTPQDA.CFG"), os.fsdecode(folder))
                shutil.copytree(self.ws.path("FEIN"), os.fsdecode(folder) + "/FEIN")
                expected = self.ws.root + "/" + text
                cfg = os.path.join(folder, b"FTPQDA.CFG")
                done = subprocess.run(
                    [VQRVFY, "-C", folder, "settings", "show", "--json"],
                    capture_output=True, env=self.env())
                self.assertEqual(done.returncode, 0, done.stderr)
                out = one_json_object(self, done)
                self.assertEqual(out["file"], expected + "/FTPQDA.CFG")
                if raw == text.encode():
                    self.assertIn(raw, done.stdout)  # as UTF-8, not escaped
                done = subprocess.run(
                    [VQRVFY, "-C", folder, "verify", "--json",
                     self.ws.path("A.TRN")],
                    capture_output=True, env=self.env(), stdin=subprocess.DEVNULL)
                self.assertEqual(done.returncode, 0, done.stderr)
                out = one_json_object(self, done)
                self.assertEqual(out["working_folder"], expected)
                self.assertEqual(out["upload_file"], expected + "/UPLOAD/ZELKIFTP.TRN")
                self.assertTrue(os.path.exists(cfg))

    def env(self):
        env = dict(os.environ, VQRVFY_PAUSE_MS="0", VQRVFY_DISPLAY="log",
                   HOME=self.ws.root)
        env.pop("VQRVFY_FTP_PASSWORD", None)
        return env

    def test_settings_values_in_json(self):
        # (bytes in the file, the value as JSON gives it)
        values = [
            (b"\x1b[31mRED\x07", "\x1b[31mRED\x07"),
            (b"DEL\x7f C1 \xc2\x9b", "DEL\x7f C1 \u009b"),
            (b"caf\xc3\xa9", "caf\u00e9"),
            (b"caf\xe9", "caf\ufffd"),
        ]
        at, width = SETTINGS_FIELDS["header-text-1"]
        for raw, text in values:
            with self.subTest(raw=raw):
                data = bytearray(self.ws.read("FTPQDA.CFG"))
                data[at:at + width] = raw.ljust(width)
                with open(self.ws.path("FTPQDA.CFG"), "wb") as f:
                    f.write(data)
                done = self.ws.run("settings", "show", "--json")
                out = one_json_object(self, done)
                self.assertEqual(out["header-text-1"], text)
                # Control characters are escapes, never raw bytes: the line
                # is safe on a terminal too.
                self.assertIsNone(re.search(rb"[\x00-\x09\x0b-\x1f\x7f]|\xc2[\x80-\x9f]",
                                            done.stdout), done.stdout)

    def test_help_and_version_as_json(self):
        for args, key, words in [(["verify", "--json", "--help"], "help", "--server"),
                                 (["settings", "--json", "--version"], "version", "0.")]:
            with self.subTest(args=args):
                done = self.ws.run(*args)
                self.assertEqual(done.returncode, 0)
                out = one_json_object(self, done)
                self.assertIn(words, out[key])


class OutputTest(unittest.TestCase):
    def setUp(self):
        self.ws = Workspace()
        self.name = self.ws.write("DATA.TRN", transfer_file(N))

    def tearDown(self):
        self.ws.close()

    def test_output_that_cannot_be_written(self):
        # (arguments, status): a run that ends well but cannot tell it ends
        # in 1; one that failed already keeps its status.
        self.ws.write("EMPTY.TRN", [])
        cases = [
            (["verify", self.name], 1),
            (["verify", "--json", self.name], 1),
            (["verify", "EMPTY.TRN"], 1),
            (["settings", "show"], 1),
            (["settings", "show", "--json"], 1),
            (["settings", "set", "--ftp-id", FTP_ID], 1),
            (["--help"], 1),
            (["--version"], 1),
            (["verify", "--json", "--bogus"], 2),
        ]
        for args, status in cases:
            with self.subTest(args=args):
                with open("/dev/full", "wb") as full:
                    done = self.ws.run(*args, stdout=full)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn("cannot write the output", done.stderr.decode())
                self.assertIn("No space left on device", done.stderr.decode())

    def test_signals_with_json(self):
        # Stopped in the pause at the end: the status says which signal, and
        # with --json so does the one object on stdout.
        env = dict(os.environ, VQRVFY_PAUSE_MS="20000", VQRVFY_DISPLAY="log",
                   HOME=self.ws.root)
        for sig, status in [(signal.SIGINT, 130), (signal.SIGTERM, 143),
                            (signal.SIGHUP, 129), (signal.SIGQUIT, 131),
                            (signal.SIGUSR1, 138), (signal.SIGUSR2, 140),
                            (signal.SIGALRM, 142)]:
            with self.subTest(sig=sig):
                proc = subprocess.Popen([VQRVFY, "verify", "--json", self.name],
                                        cwd=self.ws.dir, env=env,
                                        stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
                time.sleep(1.0)
                proc.send_signal(sig)
                out, err = proc.communicate(timeout=30)
                self.assertEqual(proc.returncode, status, err)
                done = subprocess.CompletedProcess(proc.args, status, out, err)
                said = one_json_object(self, done)
                self.assertEqual(list(said), ["schema_version", "error", "exit_status"])
                self.assertEqual(said["exit_status"], status)

    def test_no_core_file_holds_the_password(self):
        # A signal that dumps core by default (SIGABRT is not handled) with
        # the core limit raised: the command is not dumpable, so no core
        # file with the password in it lands in the shared working folder.
        secret = "Core-Pw-5k2q"
        env = dict(os.environ, VQRVFY_PAUSE_MS="20000", VQRVFY_DISPLAY="log",
                   HOME=self.ws.root, VQRVFY_FTP_PASSWORD=secret)
        import resource

        def raise_core_limit():
            resource.setrlimit(resource.RLIMIT_CORE,
                               (resource.RLIM_INFINITY, resource.RLIM_INFINITY))

        for sig in (signal.SIGABRT, signal.SIGSEGV):
            with self.subTest(sig=sig):
                proc = subprocess.Popen([VQRVFY, "verify", self.name], cwd=self.ws.dir,
                                        env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL,
                                        preexec_fn=raise_core_limit)
                time.sleep(1.0)
                proc.send_signal(sig)
                proc.wait(timeout=30)
                # The signal ends it (a sanitizer's own handler may end it
                # with a status of its own instead).
                self.assertNotEqual(proc.returncode, 0)
                cores = [n for n in os.listdir(self.ws.dir) if n.startswith("core")]
                self.assertEqual(cores, [])

    def test_no_pause_without_a_terminal(self):
        # Neither stdin nor stdout is a terminal here: no one to show the
        # final progress to, so no 2-second pause unless asked for.
        for env, least, most in [({"VQRVFY_PAUSE_MS": None}, 0, 1.5),
                                 ({"VQRVFY_PAUSE_MS": "1600"}, 1.6, None),
                                 ({"VQRVFY_PAUSE_MS": "0"}, 0, 1.5)]:
            with self.subTest(env=env):
                started = time.monotonic()
                done = self.ws.run("verify", self.name, env=env)
                took = time.monotonic() - started
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertGreaterEqual(took, least)
                if most is not None:
                    self.assertLess(took, most)


def device(path):
    """A device node of the test's own that reads like /dev/zero, endless:
    a command that wrongly wrote through it replaces only this node."""
    try:
        os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 5))
    except PermissionError:
        skip_or_fail_in_ci("cannot make a device node (needs root)")


# What may stand where FTPQDA.CFG should be: (kind, how to make it at a
# path, words of the reason).
NOT_SETTINGS_FILES = [
    ("folder", os.mkdir, "is a folder"),
    ("FIFO", os.mkfifo, "is a FIFO"),
    ("link loop", lambda p: os.symlink(os.path.basename(p), p),
     "Too many levels of symbolic links"),
    ("device", device, "is a device"),
    ("link to a device", lambda p: (device(p + ".dev"),
                                    os.symlink(os.path.basename(p) + ".dev", p)),
     "is a device"),
    ("link to a FIFO", lambda p: (os.mkfifo(p + ".fifo"),
                                  os.symlink(os.path.basename(p) + ".fifo", p)),
     "is a FIFO"),
]
COMMANDS_ON_SETTINGS = [
    ["settings", "show"],
    ["settings", "show", "--json"],
    ["settings", "set", "--ftp-id", "PROV0002"],
    ["settings", "init", "--force"],
    ["verify", "A.TRN"],
    ["verify", "--json", "A.TRN"],
]


def kind_of(path):
    st = os.lstat(path)
    return stat.S_IFMT(st.st_mode), (os.readlink(path) if stat.S_ISLNK(st.st_mode)
                                     else None)


class SettingsPathTest(unittest.TestCase):
    """FTPQDA.CFG that is not a regular file: refused with the reason,
    never a crash or a wait, and left as it is."""

    def test_not_a_settings_file(self):
        for kind, make, words in NOT_SETTINGS_FILES:
            ws = Workspace(settings=False)
            try:
                ws.write("A.TRN", transfer_file(3))
                make(ws.path("FTPQDA.CFG"))
                before = kind_of(ws.path("FTPQDA.CFG"))
                for args in COMMANDS_ON_SETTINGS:
                    with self.subTest(kind=kind, args=args):
                        done = ws.run(*args, timeout=30)
                        self.assertEqual(done.returncode, 1, done.stderr)
                        self.assertIn(words, done.stderr.decode())
                        if "--json" in args:
                            self.assertIn(words, one_json_object(self, done)["error"])
                        self.assertEqual(kind_of(ws.path("FTPQDA.CFG")), before)
                        self.assertFalse(os.path.exists(ws.path("UPLOAD",
                                                                "ZELKIFTP.TRN")))
            finally:
                ws.close()

    def test_link_to_a_settings_file_is_read_and_kept(self):
        ws = Workspace()
        try:
            real = os.path.join(ws.root, "real.cfg")
            os.rename(ws.path("FTPQDA.CFG"), real)
            os.symlink("../real.cfg", ws.path("FTPQDA.CFG"))
            done = ws.run("settings", "show", "--json")
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(json.loads(done.stdout)["ftp-id"], FTP_ID)
            ws.run("settings", "set", "--header-code", "QDA000043", check=True)
            self.assertEqual(os.readlink(ws.path("FTPQDA.CFG")), "../real.cfg")
            with open(real, "rb") as f:
                self.assertIn(b"QDA000043", f.read())
            name = ws.write("A.TRN", transfer_file(3))
            done = ws.run("verify", "--json", name)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        finally:
            ws.close()


# A link at FTPQDA.CFG, and what each settings action does with it. The
# link leads out of the working folder to "victim": a settings file, a file
# of 14 bytes, or nothing. (what it leads to, action, exit status, words of
# the output with {victim} for where it leads, what the name is afterwards,
# the victim's bytes afterwards: None unchanged, else the header code now
# in them, the JSON "action").
LINK_VICTIMS = {
    "settings file": lambda ws: ws.read("FTPQDA.CFG"),
    "short file": lambda ws: b"fourteen bytes",
    "missing file": lambda ws: None,
}
LINK_RUNS = [
    ("settings file", ["show"], 0, "FTPQDA.CFG, a link to {victim}",
     "link", None, "read"),
    ("settings file", ["init"], 1,
     "exists already: it is a link to {victim}; 'settings set' edits {victim}, "
     "'settings init --force' replaces the link with a new file",
     "link", None, "refused"),
    ("settings file", ["init", "--force"], 0,
     "FTPQDA.CFG was a link to {victim}; it is replaced by a new file, and "
     "{victim} is left as it was", "file", None, "replaced"),
    ("settings file", ["set", "--header-code", "QDA000077"], 0,
     "FTPQDA.CFG is a link: {victim} was rewritten, the link kept",
     "link", b"QDA000077", "target_rewritten"),
    ("short file", ["show"], 1,
     "is 14 bytes long; a settings file is one record of 2721 bytes "
     "(FTPQDA.CFG is a link to {victim})", "link", None, "refused"),
    ("short file", ["init"], 1, "exists already: it is a link to {victim};",
     "link", None, "refused"),
    ("short file", ["init", "--force"], 0,
     "FTPQDA.CFG was a link to {victim}; it is replaced by a new file, and "
     "{victim} is left as it was", "file", None, "replaced"),
    ("short file", ["set", "--header-code", "QDA000077"], 1,
     "is 14 bytes long", "link", None, "refused"),
    ("missing file", ["show"], 1,
     "is a link to {victim}, which does not exist: there are no settings to "
     "show", "link", None, "refused"),
    ("missing file", ["init"], 1,
     "exists already: it is a link to {victim}, which does not exist; "
     "'settings init --force' replaces the link with a new file",
     "link", None, "refused"),
    ("missing file", ["init", "--force"], 0,
     "FTPQDA.CFG was a link to {victim}, which does not exist; it is replaced "
     "by a new file, and nothing is made at {victim}", "file", None, "replaced"),
    ("missing file", ["set", "--header-code", "QDA000077"], 1,
     "is a link to {victim}, which does not exist: nothing is edited, and no "
     "file is made there", "link", None, "refused"),
]


class SettingsLinkTest(unittest.TestCase):
    """A link at FTPQDA.CFG: init --force replaces the link and never writes
    through it; show and set read and rewrite the file it leads to, as the
    module does; one that leads nowhere is neither shown nor edited. Each
    says so, in text and in JSON."""

    def run_on_link(self, leads_to, args, json_out):
        """A fresh folder whose FTPQDA.CFG links to ../victim; the run, the
        victim's path and its bytes before."""
        ws = Workspace()
        self.addCleanup(ws.close)
        victim = os.path.join(ws.root, "victim")
        before = LINK_VICTIMS[leads_to](ws)
        if before is not None:
            with open(victim, "wb") as f:
                f.write(before)
        os.remove(ws.path("FTPQDA.CFG"))
        os.symlink("../victim", ws.path("FTPQDA.CFG"))
        done = ws.run("settings", *args[:1], *(["--json"] if json_out else []),
                      *args[1:])
        return ws, done, os.path.realpath(victim), before

    def test_each_action_on_each_link(self):
        for leads_to, args, status, words, name_after, code, action in LINK_RUNS:
            for json_out in (False, True):
                with self.subTest(leads_to=leads_to, args=args, json=json_out):
                    ws, done, victim, before = self.run_on_link(leads_to, args, json_out)
                    self.assertEqual(done.returncode, status, done.stderr)
                    if not json_out:
                        said = (done.stdout + done.stderr).decode()
                        self.assertIn(words.format(victim=victim), said)
                    # The name: still the operator's link, or a new file.
                    cfg = ws.path("FTPQDA.CFG")
                    if name_after == "link":
                        self.assertEqual(os.readlink(cfg), "../victim")
                    else:
                        self.assertTrue(stat.S_ISREG(os.lstat(cfg).st_mode))
                        self.assertEqual(len(ws.read("FTPQDA.CFG")), SETTINGS_SIZE)
                    # The file it led to: as it was, rewritten, or never made.
                    if before is None:
                        self.assertFalse(os.path.lexists(victim))
                    elif code is None:
                        with open(victim, "rb") as f:
                            self.assertEqual(f.read(), before)
                    else:
                        with open(victim, "rb") as f:
                            after = f.read()
                        at, width = SETTINGS_FIELDS["header-code"]
                        self.assertEqual(after[at:at + width], code)
                        self.assertEqual(after[:at] + after[at + width:],
                                         before[:at] + before[at + width:])
                    if json_out:
                        out = one_json_object(self, done)
                        self.assertEqual(out["link"], {
                            "target": victim, "dangling": before is None,
                            "action": action})
                        # The words as the error says them, or the notes.
                        if status:
                            self.assertIn(words.format(victim=victim), out["error"])
                        elif action != "read":
                            self.assertIn(words.format(victim=victim), out["notes"][0])

    def test_a_link_to_a_folder_is_refused_and_named(self):
        # What cannot be read says so, and where the link leads.
        ws = Workspace()
        self.addCleanup(ws.close)
        victim = os.path.join(ws.root, "victim")
        os.mkdir(victim)
        os.remove(ws.path("FTPQDA.CFG"))
        os.symlink("../victim", ws.path("FTPQDA.CFG"))
        for args, words in (
                (["show"], "is a folder, not a regular file"),
                (["set", "--header-code", "QDA000077"], "is a folder, not a regular file"),
                (["init", "--force"], "is a folder, not a regular file; it is not replaced")):
            for json_out in (False, True):
                with self.subTest(args=args, json=json_out):
                    done = ws.run("settings", args[0], *(["--json"] if json_out else []),
                                  *args[1:])
                    self.assertEqual(done.returncode, 1, done.stderr)
                    said = f"{words} (FTPQDA.CFG is a link to {os.path.realpath(victim)})"
                    if json_out:
                        out = one_json_object(self, done)
                        self.assertIn(said, out["error"])
                        self.assertEqual(out["link"]["action"], "refused")
                    else:
                        self.assertIn(said, done.stderr.decode())
                    self.assertEqual(os.readlink(ws.path("FTPQDA.CFG")), "../victim")
                    self.assertEqual(os.listdir(victim), [])

    def test_verify_on_a_link_that_leads_nowhere_points_to_init_force(self):
        ws, _, victim, _ = self.run_on_link("missing file", ["show"], False)
        name = ws.write("A.TRN", transfer_file(3))
        done = ws.run("verify", "--json", name)
        out = json.loads(done.stdout)
        self.assertEqual((done.returncode, out["result"]), (1, "E"), out)
        self.assertIn(f"FTPQDA.CFG in {ws.dir} is a link to {victim}, which does "
                      "not exist, so the module ran with blank settings (replace "
                      "the link with a new file with 'vqrvfy settings init "
                      "--force')", out["notes"])
        self.assertFalse(os.path.lexists(victim))
        # The advice holds: init --force replaces the link.
        ws.run("settings", "init", "--force", "--ftp-id", FTP_ID, check=True)
        self.assertTrue(stat.S_ISREG(os.lstat(ws.path("FTPQDA.CFG")).st_mode))
        self.assertEqual(ws.run("verify", name).returncode, 0)

    def test_a_replaced_link_leaves_a_file_of_the_runners_own(self):
        # The file the link led to lends neither its mode nor its owner.
        ws = Workspace()
        self.addCleanup(ws.close)
        victim = os.path.join(ws.root, "victim")
        with open(victim, "wb") as f:
            f.write(b"fourteen bytes")
        os.chmod(victim, 0o604)
        root = os.geteuid() == 0
        if root:
            os.chown(victim, 65534, 65534)
        os.remove(ws.path("FTPQDA.CFG"))
        os.symlink(victim, ws.path("FTPQDA.CFG"))
        old = os.umask(0o022)
        try:
            ws.run("settings", "init", "--force", check=True)
        finally:
            os.umask(old)
        st = os.lstat(ws.path("FTPQDA.CFG"))
        self.assertEqual(stat.S_IMODE(st.st_mode), 0o644)
        self.assertEqual(st.st_uid, os.geteuid())
        with open(victim, "rb") as f:
            self.assertEqual(f.read(), b"fourteen bytes")
        # What the run shows next is the new file, no link.
        out = json.loads(ws.run("settings", "show", "--json", check=True).stdout)
        self.assertIsNone(out["link"])
        self.assertEqual(out["file-type-1"], "VQR Transfer")


# Provider FTP IDs and the note on lower case. (value given to --ftp-id,
# whether the note comes, the upper-case spelling it proposes)
FTP_ID_CASES = [
    ("prov0001", True, "PROV0001"),
    ("Prov0001", True, "PROV0001"),
    ("PROV0001", False, None),
    ("P-0_1.ab", True, "P-0_1.AB"),
    ("a b", True, "'A B'"),
    ("12345678", False, None),
]


class FtpIdCaseTest(unittest.TestCase):
    """An FTP ID with lower-case letters is stored and stamped as typed; the
    command says so wherever it shows the ID."""

    def setUp(self):
        self.ws = Workspace()

    def tearDown(self):
        self.ws.close()

    def test_set_init_and_show_say_it(self):
        for value, noted, upper in FTP_ID_CASES:
            for args in (["set"], ["init", "--force"], ["set", "--json"],
                         ["show"]):
                with self.subTest(value=value, args=args):
                    if args == ["show"]:
                        self.ws.run("settings", "set", "--ftp-id", value, check=True)
                        done = self.ws.run("settings", "show")
                    else:
                        done = self.ws.run("settings", *args, "--ftp-id", value)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertEqual(self.ws.read("FTPQDA.CFG")[2265:2273],
                                     value.encode().ljust(8))
                    said = done.stdout.decode()
                    note = noted and (f"the provider FTP ID '{value}' holds lower-case "
                            "letters: the module matches it to the FEIN table's "
                            f"IDs in upper case ('{upper.strip(chr(39))}') but "
                            "stamps it into every record spelled as it is; "
                            "store it as the table has it ('vqrvfy settings set "
                            f"--ftp-id {upper}')")
                    if "--json" in args:
                        notes = one_json_object(self, done)["notes"]
                        self.assertEqual(notes, [note] if noted else [])
                    elif noted:
                        self.assertIn("Note: " + note + "\n", said)
                    else:
                        self.assertNotIn("lower-case", said)

    def test_verify_names_the_tables_spelling(self):
        # (ID stored, the note's words or None)
        cases = [
            ("prov0001", "the provider FTP ID 'prov0001' holds lower-case "
             "letters: the module matches it to the FEIN table's 'PROV0001' but "
             "stamps it into every record spelled as it is; store it as the "
             "table has it ('vqrvfy settings set --ftp-id PROV0001')"),
            ("PROV0001", None),
        ]
        name = self.ws.write("A.TRN", transfer_file(3))
        for stored, note in cases:
            with self.subTest(stored=stored):
                self.ws.run("settings", "set", "--ftp-id", stored, check=True)
                done = self.ws.run("verify", "--json", name)
                out = json.loads(done.stdout)
                self.assertEqual((done.returncode, out["result"]), (0, "U"), out)
                # The module stamps the ID as stored, into every record.
                staged = self.ws.read("UPLOAD", "ZELKIFTP.TRN").split(b"\r\n")[:-1]
                self.assertEqual({r[240:248] for r in staged if r[13:14] == b"D"},
                                 {stored.encode()})
                case_notes = [n for n in out["notes"] if "lower-case" in n]
                self.assertEqual(case_notes, [note] if note else [])
                text = self.ws.run("verify", name).stdout.decode()
                if note:
                    self.assertIn("Note: " + note + "\n", text)
                else:
                    self.assertNotIn("lower-case", text)


CONTROL = re.compile(rb"[\x00-\x09\x0b-\x0c\x0e-\x1f\x7f]|\r(?!\n)|\xc2[\x80-\x9f]")


class TerminalTextTest(unittest.TestCase):
    """Text from outside reaches the terminal with its control characters
    shown as escapes, on stdout and on stderr."""

    def setUp(self):
        self.ws = Workspace()

    def tearDown(self):
        self.ws.close()

    def assertNoControls(self, data):
        self.assertIsNone(CONTROL.search(data), data)

    def test_settings_values(self):
        # (bytes in the file, as `settings show` prints them)
        values = [
            (b"\x1b[31mRED", "\\x1b[31mRED"),
            (b"A\x07B\x08C", "A\\x07B\\x08C"),
            (b"A\rB", "A\\x0dB"),
            (b"A\r\nB", "A\r\nB"),  # a line break stays one
            (b"TAB\tDEL\x7f", "TAB\\x09DEL\\x7f"),
            (b"C1 \x9b31m", "C1 \\x9b31m"),
            (b"C1 \xc2\x9b31m", "C1 \\xc2\\x9b31m"),
            (b"caf\xc3\xa9", "caf\u00e9"),
        ]
        at, width = SETTINGS_FIELDS["header-text-2"]
        for raw, shown in values:
            with self.subTest(raw=raw):
                data = bytearray(self.ws.read("FTPQDA.CFG"))
                data[at:at + width] = raw.ljust(width)
                with open(self.ws.path("FTPQDA.CFG"), "wb") as f:
                    f.write(data)
                done = self.ws.run("settings", "show")
                self.assertEqual(done.returncode, 0)
                if b"\r\n" not in raw:
                    self.assertNoControls(done.stdout)
                self.assertIn(f"'{shown}'", done.stdout.decode())

    def test_names_and_messages_of_a_run(self):
        # A working folder whose name would retitle the terminal and clear
        # it: it shows in the upload path, and in the note on a file that
        # must not be sent.
        evil = "w\x1b]0;owned\x07\x1b[2J"
        folder = os.path.join(self.ws.root, evil)
        os.mkdir(folder)
        shutil.copy(self.ws.path("FTPQDA.CFG"), folder)
        shown = "w\\x1b]0;owned\\x07\\x1b[2J"
        # (records, exit status, words in the report)
        runs = [(transfer_file(3), 0, "Upload file: "),
                (transfer_file(3, trailer_count=3), 1, "do not send it")]
        for records, status, words in runs:
            with self.subTest(status=status):
                name = self.ws.write("A.TRN", records)
                done = self.ws.run("-C", folder, "verify", "--server",
                                   self.ws.path("FEIN"), self.ws.path(name))
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertNoControls(done.stdout)
                self.assertNoControls(done.stderr)
                self.assertIn(words, done.stdout.decode())
                self.assertIn(shown, done.stdout.decode())

    def test_command_errors(self):
        # (arguments, as the reason names them)
        cases = [
            (["verify", "NO\x1b[2JSUCH.TRN"], "NO\\x1b[2JSUCH.TRN"),
            (["verify", "--bo\x1b[2Jgus", "A.TRN"], "--bo\\x1b[2Jgus"),
            (["-C", "no\x1b]0;x\x07dir", "settings", "show"], "no\\x1b]0;x\\x07dir"),
            (["verify", "--server", "/no\rwhere", "A.TRN"], "control character"),
        ]
        for args, shown in cases:
            with self.subTest(args=args):
                done = self.ws.run(*args)
                self.assertIn(done.returncode, (1, 2))
                self.assertNoControls(done.stderr)
                self.assertIn(shown, done.stderr.decode())


class PasswordSourcesTest(unittest.TestCase):
    """A real FTP server on the loopback that wants a login."""

    USER, PASSWORD = FtpServer.USER, FtpServer.PASSWORD

    @classmethod
    def setUpClass(cls):
        cls.server = FtpServer()
        cls.url = cls.server.url

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.ws = Workspace(table=False)
        self.name = self.ws.write("DATA.TRN", transfer_file(N))
        self.server.forget()

    def tearDown(self):
        self.ws.close()

    def verify(self, *args, env=None, server=None):
        done = self.ws.run("verify", "--json", "--server", server or self.url,
                           *args, self.name, env=env)
        return done, json.loads(done.stdout) if done.stdout else None

    def write_netrc(self, password, login=None):
        path = os.path.join(self.ws.root, ".netrc")
        with open(path, "wb") as f:
            f.write(b"machine 127.0.0.1\n  login " + (login or self.USER).encode() +
                    b"\n  password " + password.encode() + b"\n")
        return path

    def test_password_from_the_environment(self):
        done, out = self.verify("--user", self.USER,
                                env={"VQRVFY_FTP_PASSWORD": self.PASSWORD})
        self.assertEqual(done.returncode, 0, out)
        self.assertEqual(out["server"], self.url)
        # This server refuses AUTH TLS: the password went in the clear, and
        # the operator is told, with the way to refuse such a server.
        self.assertEqual((out["login_tls"], out["password_in_clear"]), (False, True))
        self.assertTrue([n for n in out["notes"]
                         if "password went to it in the clear" in n and "--require-tls" in n],
                        out["notes"])
        text = self.ws.run("verify", "--server", self.url, "--user", self.USER, self.name,
                           env={"VQRVFY_FTP_PASSWORD": self.PASSWORD}).stdout.decode()
        self.assertIn("Note: the server refused TLS (AUTH TLS), so the password went", text)

    def test_login_and_password_from_netrc(self):
        self.write_netrc(self.PASSWORD)
        done, out = self.verify()
        self.assertEqual(done.returncode, 0, out)

    def test_relative_paths_in_the_environment_name_files_where_it_started(self):
        # NETRC, VQRVFY_CA_FILE and record:PATH given relative to the folder
        # the command starts in keep naming files there under -C.
        self.write_netrc(self.PASSWORD)
        done = self.ws.run("-C", self.ws.dir, "verify", "--json", "--server", self.url,
                           self.ws.path(self.name), cwd=self.ws.root,
                           env={"NETRC": ".netrc", "VQRVFY_DISPLAY": "record:calls.jsonl"})
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertTrue(os.path.exists(os.path.join(self.ws.root, "calls.jsonl")))
        self.assertFalse(os.path.exists(self.ws.path("calls.jsonl")))

    def test_wrong_password_fails_without_showing_it(self):
        done, out = self.verify("--user", self.USER,
                                env={"VQRVFY_FTP_PASSWORD": "wrong-guess-77"})
        self.assertEqual(done.returncode, 1)
        self.assertIn("could not be downloaded", out["errors"][0])
        self.assertNotIn("wrong-guess-77", (done.stdout + done.stderr).decode())

    def test_no_password_and_no_terminal(self):
        done, out = self.verify("--user", self.USER)
        self.assertEqual(done.returncode, 2)
        self.assertIn("no password for prov", done.stderr.decode())
        self.assertEqual(out["exit_status"], 2)
        self.assertEqual(self.server.received(), [])

    def test_environment_password_needs_a_user(self):
        # Without a user the server would be asked for an anonymous login,
        # and the password meant for someone silently dropped.
        env = {"VQRVFY_FTP_PASSWORD": self.PASSWORD}
        done, out = self.verify(env=env)
        self.assertEqual(done.returncode, 2, out)
        self.assertIn("--user", out["error"])
        self.assertEqual(self.server.received(), [])
        # A netrc login for the host names the user: the password is used.
        self.write_netrc("not-this-one")
        done, out = self.verify(env=env)
        self.assertEqual(done.returncode, 0, out)
        self.assertIn(f"'USER {self.USER}'", self.server.received())
        # A folder needs no login: the variable is no reason to refuse.
        os.mkdir(self.ws.path("FEIN"))
        done = self.ws.run("verify", "--server", self.ws.path("FEIN"), self.name,
                           env=env)
        self.assertEqual(done.returncode, 1)  # no table there
        self.assertIn(b"could not be downloaded", done.stderr)

    def test_netrc_that_cannot_be_read(self):
        # (what NETRC names, words of the reason): never passed over.
        folder = os.path.join(self.ws.root, "netrc-folder")
        os.mkdir(folder)
        fifo = os.path.join(self.ws.root, "netrc-fifo")
        os.mkfifo(fifo)
        for path, words in [(folder, "is a folder"), (fifo, "is a FIFO"),
                            (os.path.join(self.ws.root, "none"), "No such file")]:
            with self.subTest(path=path):
                done, out = self.verify(env={"NETRC": path})
                self.assertEqual(done.returncode, 1, out)
                self.assertIn("netrc", out["error"])
                self.assertIn(words, out["error"])
                self.assertEqual(self.server.received(), [])

    def test_control_characters_in_credentials_are_refused(self):
        # (arguments, environment, netrc (login, password), words)
        injected = "x\r\nDELE victim"
        cases = [
            (["--user", "alice\r\nDELE victim"], {}, None, "--user"),
            (["--user", "alice\x7f"], {}, None, "--user"),
            (["--user", "alice\x1b[2J"], {}, None, "--user"),
            ([], {}, None, "--server", f"ftp://al\tice@127.0.0.1:{self.server.port}/"),
            ([], {}, None, "--server", self.url + "\r\nDELE victim/"),
            (["--user", self.USER], {"VQRVFY_FTP_PASSWORD": injected}, None,
             "VQRVFY_FTP_PASSWORD"),
            (["--user", self.USER], {"VQRVFY_FTP_PASSWORD": "pw\x07"}, None, "VQRVFY_FTP_PASSWORD"),
            ([], {}, (self.USER, '"pw\rDELE victim"'), "netrc password"),
            ([], {}, ("al\x1bice", self.PASSWORD), "netrc login"),
        ]
        for case in cases:
            args, env, netrc, words = case[:4]
            server = case[4] if len(case) > 4 else None
            with self.subTest(args=args, env=env, netrc=netrc, server=server):
                self.server.forget()
                path = os.path.join(self.ws.root, ".netrc")
                if os.path.exists(path):
                    os.remove(path)
                if netrc:
                    self.write_netrc(netrc[1], login=netrc[0])
                done, out = self.verify(*args, env=env, server=server)
                said = (done.stdout + done.stderr).decode("utf-8", "replace")
                self.assertEqual(done.returncode, 2, said)
                self.assertIn(words, out["error"])
                self.assertIn("control character", out["error"])
                self.assertNotIn("DELE", said)
                self.assertNotIn("victim", said)
                self.assertNotIn("\x1b", said)
                self.assertEqual(self.server.received(), [])
                self.assertFalse(os.path.exists(self.ws.path("UPLOAD")))


if __name__ == "__main__":
    if not os.path.isfile(VQRVFY_BIN := os.environ.get("VQRVFY_BIN", "")):
        sys.exit("cli_test: set VQRVFY_BIN to the vqrvfy binary")
    unittest.main()
