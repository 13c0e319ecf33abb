#!/usr/bin/env python3
"""vqrvfy receipts as operators and scripts run it: the receipts in
RECEIPTS/ newest first with the attempts of the ledger that failed, were
refused or never ended, one receipt shown whole, and a RECEIPTS/ that is no
folder of the runner's own refused. The fixtures are written here as a
submit leaves them (docs/schemas/receipt.schema.json, ledger.schema.json)."""

import json
import os
import shutil
import stat
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_support import (SEND_URL, SHA_DATA, SHA_STAGED, VQRVFY,  # noqa: E402
                         AsSecondUser, Workspace, end_line, ledger_line,
                         sample_receipt, shape_errors, start_line,
                         write_receipts)

OLDER = "20261214T090000Z-0000a001"
NEWER = "20261215T090000Z-0000a002"
FAILED = "20261215T100000Z-0000f001"
KILLED = "20261215T110000Z-0000f002"
CLEANED = "20261215T120000Z-0000f003"
REFUSED = "20261215T130000Z-0000f004"
OTHER_URL = "ftps://prov@127.0.0.1:2121/incoming/ZELKIFTP.TRN"

RECEIPTS = [sample_receipt(OLDER, "2026-12-14T09:00:05Z"),
            sample_receipt(NEWER, "2026-12-15T09:00:07Z", data_path="/abs/second.trn",
                           url=OTHER_URL)]
LEDGER = [
    start_line(OLDER, "2026-12-14T09:00:00Z"),
    end_line(OLDER, "2026-12-14T09:00:05Z", "proven"),
    start_line(NEWER, "2026-12-15T09:00:00Z", data_file="/abs/second.trn", target=OTHER_URL),
    end_line(NEWER, "2026-12-15T09:00:07Z", "proven"),
    start_line(FAILED, "2026-12-15T10:00:00Z"),
    end_line(FAILED, "2026-12-15T10:00:09Z", "failed", "530 Login incorrect."),
    start_line(KILLED, "2026-12-15T11:00:00Z"),
    start_line(CLEANED, "2026-12-15T12:00:00Z"),
    ledger_line("abandoned", CLEANED, "2026-12-15T12:30:00Z", temporary_removed=True,
                said="removed ZELKIFTP.TRN.vqrvfy-0000f003.tmp"),
    ledger_line("refused", REFUSED, "2026-12-15T13:00:00Z",
                reason="the file is not ready: the module ended 'E'",
                data_file="/abs/bad.trn"),
]


def ids_in(text, ids):
    """The IDs among `ids` in the order text names them."""
    return sorted((i for i in ids if i in text), key=text.index)


def changed(path, value):
    """A copy of the fixture's older receipt with the value at a path of
    keys set (None: the key removed)."""
    r = json.loads(json.dumps(RECEIPTS[0]))
    node = r
    for key in path[:-1]:
        node = node[key]
    if value is None:
        del node[path[-1]]
    else:
        node[path[-1]] = value
    return r


# Receipts that are no receipts, each refused by the schema and by the
# command alike (as IDs of their own).
NOT_RECEIPTS = [
    ("20261210T000000Z-0000b001", ["proof"], "trusted"),
    ("20261210T000000Z-0000b002", ["server_sha256"], "A" * 64),
    ("20261210T000000Z-0000b003", ["staged_file", "records"], -1),
    ("20261210T000000Z-0000b004", ["target", "port"], 70000),
    ("20261210T000000Z-0000b005", ["server_replies"], None),
    ("20261210T000000Z-0000b006", ["password"], "x"),
    ("20261210T000000Z-0000b007", ["schema_version"], 2),
    ("20261210T000000Z-0000b008", ["ended"], "yesterday"),
    ("20261210T000000Z-0000b009", ["target", "url"], "ftp://prov:s3cret@127.0.0.1/in/Z.TRN"),
]


class FixturesTest(unittest.TestCase):
    """The fixtures are what a submit writes: each fits its file's schema;
    and what the schema refuses the command does not take either."""

    def test_fixtures_fit_the_file_schemas(self):
        for r in RECEIPTS:
            self.assertEqual(shape_errors("receipt.schema.json", r), [])
        for line in LEDGER:
            self.assertEqual(shape_errors("ledger.schema.json", line), [], line)

    def test_what_the_schema_refuses_the_command_skips(self):
        ws = Workspace(settings=False, table=False)
        self.addCleanup(ws.close)
        wrong = []
        for attempt, path, value in NOT_RECEIPTS:
            r = changed(path, value)
            r["id"] = attempt
            wrong.append(r)
            with self.subTest(path=path):
                self.assertNotEqual(shape_errors("receipt.schema.json", r), [])
        write_receipts(ws.dir, RECEIPTS + wrong)
        out = json.loads(ws.run("receipts", "--json").stdout)
        self.assertEqual([r["id"] for r in out["receipts"]], [NEWER, OLDER])
        self.assertEqual(len(out["unreadable_receipts"]), len(NOT_RECEIPTS),
                         out["unreadable_receipts"])


class WithFixtures(unittest.TestCase):
    """A working folder whose RECEIPTS/ holds the receipts and ledger above."""

    def setUp(self):
        self.ws = Workspace(settings=False, table=False)
        self.addCleanup(self.ws.close)
        self.receipts = write_receipts(self.ws.dir, RECEIPTS, LEDGER)


class ListTest(WithFixtures):
    def test_receipts_newest_first_then_the_attempts_that_did_not_end_proven(self):
        done = self.ws.run("receipts")
        self.assertEqual(done.returncode, 0, done.stderr)
        out = done.stdout.decode()
        head, _, attempts = out.partition("Attempts that failed or never ended, newest first:")
        self.assertIn(f"Receipts in {self.receipts}, newest first:", head)
        self.assertEqual(ids_in(head, [OLDER, NEWER]), [NEWER, OLDER])
        self.assertIn(f"  2026-12-15T09:00:07Z  {NEWER}  /abs/second.trn (10 records)\n"
                      f"      to {OTHER_URL}; proof: size and SHA-256 from the server\n", head)
        self.assertEqual(ids_in(attempts, [OLDER, NEWER, FAILED, KILLED, CLEANED, REFUSED]),
                         [REFUSED, CLEANED, KILLED, FAILED])
        for words in [f"{FAILED}  failed: 530 Login incorrect.\n      /abs/in.trn to {SEND_URL}",
                      f"{KILLED}  never ended (killed, or still running)",
                      "a later submit cleaned up at 2026-12-15T12:30:00Z: removed "
                      "ZELKIFTP.TRN.vqrvfy-0000f003.tmp",
                      f"{REFUSED}  refused: the file is not ready: the module ended 'E'\n"
                      "      /abs/bad.trn\n"]:
            self.assertIn(words, attempts)
        self.assertNotIn("could not be read", out)
        self.assertEqual(done.stderr, b"")

    def test_json_lists_the_same(self):
        done = self.ws.run("receipts", "--json")  # checked against receipts.schema.json
        self.assertEqual(done.returncode, 0, done.stderr)
        out = json.loads(done.stdout)
        self.assertEqual(out["folder"], self.receipts)
        self.assertEqual([r["id"] for r in out["receipts"]], [NEWER, OLDER])
        self.assertEqual(out["receipts"][1], {
            "id": OLDER, "ended": "2026-12-14T09:00:05Z", "started": "2026-12-14T09:00:00Z",
            "data_file": "/abs/in.trn", "records": 10, "size": 2500, "target": SEND_URL,
            "proof": "size and SHA-256 from the server", "figures_agree": True})
        self.assertEqual([(a["attempt"], a["state"]) for a in out["attempts"]],
                         [(REFUSED, "refused"), (CLEANED, "never ended"),
                          (KILLED, "never ended"), (FAILED, "failed")])
        self.assertEqual(out["attempts"][1]["abandoned"]["temporary_removed"], True)
        self.assertIsNone(out["attempts"][2]["abandoned"])
        self.assertEqual((out["unreadable_receipts"], out["unreadable_ledger_lines"]), ([], 0))
        self.assertEqual(out["exit_status"], 0)

    def test_from_another_folder_with_C(self):
        done = self.ws.run("-C", self.ws.dir, "receipts", "--json", cwd=self.ws.root)
        self.assertEqual([r["id"] for r in json.loads(done.stdout)["receipts"]], [NEWER, OLDER])

    def test_reading_writes_nothing_and_takes_no_lock(self):
        def snapshot():
            found = {}
            for dirpath, _, names in os.walk(self.ws.dir):
                for n in names:
                    p = os.path.join(dirpath, n)
                    st = os.lstat(p)
                    with open(p, "rb") as f:
                        found[p] = (st.st_mode, st.st_mtime_ns, f.read())
            return found
        before = snapshot()
        for args in (["receipts"], ["receipts", "--json"], ["receipts", "show", OLDER],
                     ["receipts", "show", "--json", NEWER], ["receipts", "show", FAILED]):
            self.ws.run(*args)
        self.assertEqual(snapshot(), before)
        self.assertFalse(os.path.exists(self.ws.path("VQRVFY.LCK")))

    def test_unreadable_receipts_and_ledger_lines_are_skipped_and_counted(self):
        with open(os.path.join(self.receipts, KILLED + ".json"), "w") as f:
            f.write('{"schema_version":1,"id":')  # cut short
        broken = dict(RECEIPTS[0], id=FAILED, proof="trust me")
        with open(os.path.join(self.receipts, FAILED + ".json"), "w") as f:
            json.dump(broken, f)
        write_receipts(self.ws.dir, ledger=[
            "not json", '{"schema_version":1,"event":"end"}',
            json.dumps(ledger_line("finished", KILLED, "2026-12-15T11:00:01Z"))])
        done = self.ws.run("receipts")
        self.assertEqual(done.returncode, 0, done.stderr)
        out = done.stdout.decode()
        self.assertIn("Note: 2 receipts could not be read:\n", out)
        self.assertIn(f"{FAILED}.json is not a receipt: \"proof\" is none of the values", out)
        self.assertIn(f"{KILLED}.json is not JSON", out)
        self.assertIn("Note: 3 ledger lines could not be read.\n", out)
        self.assertEqual(ids_in(out, [OLDER, NEWER]), [NEWER, OLDER])
        out = json.loads(self.ws.run("receipts", "--json").stdout)
        self.assertEqual(len(out["unreadable_receipts"]), 2)
        self.assertEqual(out["unreadable_ledger_lines"], 3)
        done = self.ws.run("receipts", "show", KILLED)
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"is not JSON", done.stderr)

    def test_a_password_kept_by_mistake_is_never_shown(self):
        leaked = "ftp://prov:s3cret@127.0.0.1:2121/incoming/ZELKIFTP.TRN"
        r = sample_receipt(KILLED, "2026-12-15T11:00:05Z", url=leaked)
        write_receipts(self.ws.dir, [r], [
            start_line(CLEANED, "2026-12-15T12:00:00Z", target=leaked),
            ledger_line("refused", REFUSED, "2026-12-15T13:00:01Z", reason="again",
                        target=leaked)])
        for args in (["receipts"], ["receipts", "--json"], ["receipts", "show", KILLED],
                     ["receipts", "show", KILLED, "--json"], ["receipts", "show", CLEANED]):
            with self.subTest(args=args):
                done = self.ws.run(*args)
                self.assertNotIn(b"s3cret", done.stdout + done.stderr)
        out = json.loads(self.ws.run("receipts", "--json").stdout)
        self.assertEqual((len(out["unreadable_receipts"]), out["unreadable_ledger_lines"]),
                         (1, 2))
        self.assertIn('"url" holds a password, which is never kept',
                      out["unreadable_receipts"][0])

    def test_one_ledger_line_is_said_as_one(self):
        write_receipts(self.ws.dir, ledger=["{"])
        self.assertIn("Note: 1 ledger line could not be read.\n",
                      self.ws.run("receipts").stdout.decode())


class ShowTest(WithFixtures):
    def test_one_receipt_in_words(self):
        done = self.ws.run("receipts", "show", OLDER)
        self.assertEqual(done.returncode, 0, done.stderr)
        out = done.stdout.decode()
        for words in [
                f"Receipt {OLDER}: sent, and proven on the server by its size and its "
                "SHA-256.\n",
                f"  Sent to       {SEND_URL}\n",
                "by FTP over TLS (TLSv1.3, TLS_AES_256_GCM_SHA384)",
                "2026-12-14T09:00:00Z to 2026-12-14T09:00:05Z (UTC), 1 transfer",
                "  Data file     /abs/in.trn, 2,480 bytes\n",
                "  Staged file   /abs/work/UPLOAD/ZELKIFTP.TRN, 10 records, 2,500 bytes\n",
                f"data file    {SHA_DATA}\n", f"staged file  {SHA_STAGED}\n",
                f"server       {SHA_STAGED}\n", "  Server said   213 2500\n"]:
            self.assertIn(words, out)

    def test_json_is_the_receipt(self):
        done = self.ws.run("receipts", "show", NEWER, "--json")
        self.assertEqual(done.returncode, 0, done.stderr)
        out = json.loads(done.stdout)
        self.assertEqual(out["receipt"], RECEIPTS[1])
        self.assertEqual(list(out["receipt"]), list(RECEIPTS[1]))
        self.assertEqual(out["file"], os.path.join(self.receipts, NEWER + ".json"))

    def test_an_unknown_id_is_named(self):
        # (ID, words the ledger adds)
        cases = [("20261216T000000Z-00000000", "('vqrvfy receipts' lists them)"),
                 (FAILED, "the ledger has that attempt: failed (530 Login incorrect.)"),
                 (KILLED, "the ledger has that attempt: never ended")]
        for attempt, words in cases:
            for json_flag in ([], ["--json"]):
                with self.subTest(attempt=attempt, json=json_flag):
                    done = self.ws.run("receipts", "show", attempt, *json_flag)
                    self.assertEqual(done.returncode, 1)
                    said = f"there is no receipt {attempt} in {self.receipts}"
                    self.assertIn(said, done.stderr.decode())
                    self.assertIn(words, done.stderr.decode())
                    if json_flag:
                        self.assertIn(said, json.loads(done.stdout)["error"])
                    else:
                        self.assertEqual(done.stdout, b"")

    def test_a_receipt_the_ledger_proves_but_that_is_gone(self):
        os.remove(os.path.join(self.receipts, OLDER + ".json"))
        done = self.ws.run("receipts", "show", OLDER)
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"ended proven, so its receipt file has been moved or removed",
                      done.stderr)

    def test_an_id_that_is_no_id_names_no_file(self):
        # A receipt where each ID would lead if it were taken as a name.
        planted = sample_receipt(OLDER, "2026-12-14T09:00:05Z", data_path="/PLANTED")
        for name in ("x.json", "RECEIPTS.json"):
            with open(self.ws.path(name), "w") as f:
                json.dump(planted, f)
        for bad in ["../x", "../RECEIPTS", "x", f"{OLDER}/", f"./{OLDER}", OLDER.upper(),
                    OLDER + ".json", OLDER[:-1], "", f"{OLDER}\n", "\x1b[2J"]:
            for json_flag in ([], ["--json"]):
                with self.subTest(bad=bad, json=json_flag):
                    done = self.ws.run("receipts", "show", bad, *json_flag)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    # On one line: the ID's own line breaks escaped too.
                    self.assertIn(b"is no receipt ID", done.stderr.splitlines()[0])
                    self.assertNotIn(b"PLANTED", done.stdout + done.stderr)
                    control_free(self, done.stderr[:-1])
                    control_free(self, done.stdout[:-1])


def control_free(test, data):
    """No control character but the line break in the bytes (C1 included,
    as UTF-8 or as a byte)."""
    text = data.decode("utf-8", errors="replace")
    bad = [c for c in text if (ord(c) < 0x20 and c != "\n") or 0x7f <= ord(c) <= 0x9f]
    test.assertEqual(bad, [], text)


class ControlCharactersTest(unittest.TestCase):
    """Every value from the files reaches the terminal escaped: a path, a
    reason, a server's reply may hold anything."""

    PATH = "/abs/evil\x1b[2J\r\nSent to ftp://elsewhere\u009b1m\x07.trn"

    def setUp(self):
        self.ws = Workspace(settings=False, table=False)
        self.addCleanup(self.ws.close)
        r = sample_receipt(OLDER, "2026-12-14T09:00:05Z", data_path=self.PATH)
        r["server_replies"] = ["250 ok\x1b]0;title\x07"]
        r["module"]["summary"] = ["line\x1b[31m red"]
        write_receipts(self.ws.dir, [r], [
            start_line(FAILED, "2026-12-15T10:00:00Z", data_file=self.PATH),
            end_line(FAILED, "2026-12-15T10:00:09Z", "failed", "550 no\x1b[1m\nforged line")])

    def test_list_and_show_escape_them(self):
        for args in (["receipts"], ["receipts", "show", OLDER], ["receipts", "show", FAILED]):
            with self.subTest(args=args):
                done = self.ws.run(*args)
                control_free(self, done.stdout)
                control_free(self, done.stderr)
        out = self.ws.run("receipts").stdout.decode()
        shown = "/abs/evil\\x1B[2J\\x0D\\x0ASent to ftp://elsewhere\\xC2\\x9B1m\\x07.trn"
        self.assertIn(f"  2026-12-14T09:00:05Z  {OLDER}  {shown} (10 records)\n", out)
        self.assertIn("failed: 550 no\\x1B[1m\\x0Aforged line\n", out)
        text = self.ws.run("receipts", "show", OLDER).stdout.decode()
        self.assertIn(f"  Data file     {shown}, 2,480 bytes\n", text)
        self.assertIn("250 ok\\x1B]0;title\\x07\n", text)

    def test_json_keeps_them_as_escapes_of_the_same_characters(self):
        for args in (["receipts", "--json"], ["receipts", "show", OLDER, "--json"]):
            with self.subTest(args=args):
                done = self.ws.run(*args)
                self.assertEqual(done.returncode, 0, done.stderr)
                control_free(self, done.stdout.replace(b"\n", b"", 1))
                out = json.loads(done.stdout)
                path = (out["receipts"][0]["data_file"] if "receipts" in out
                        else out["receipt"]["data_file"]["path"])
                self.assertEqual(path, self.PATH)


class MissingFolderTest(unittest.TestCase):
    def test_no_receipts_folder_lists_nothing_and_makes_none(self):
        ws = Workspace(settings=False, table=False)
        self.addCleanup(ws.close)
        done = ws.run("receipts")
        self.assertEqual((done.returncode, done.stdout.decode(), done.stderr),
                         (0, f"No receipts yet in {ws.dir} (it has no RECEIPTS/ folder).\n",
                          b""))
        out = json.loads(ws.run("receipts", "--json").stdout)
        self.assertEqual((out["receipts"], out["attempts"], out["exit_status"]), ([], [], 0))
        done = ws.run("receipts", "show", OLDER)
        self.assertEqual(done.returncode, 1)
        self.assertIn(f"there is no receipt {OLDER}".encode(), done.stderr)
        self.assertEqual(os.listdir(ws.dir), [])

    def test_an_empty_folder_and_a_ledger_alone(self):
        ws = Workspace(settings=False, table=False)
        self.addCleanup(ws.close)
        write_receipts(ws.dir, ledger=[start_line(KILLED, "2026-12-15T11:00:00Z")])
        out = ws.run("receipts").stdout.decode()
        self.assertTrue(out.startswith(f"No receipts yet in {ws.dir}.\n"), out)
        self.assertIn(f"{KILLED}  never ended", out)
        self.assertNotIn("receipts show ID", out)


class RefusedFolderTest(unittest.TestCase):
    """A RECEIPTS/ that is no folder of the runner's own, closed to others,
    is refused: its receipts could have been written by someone else."""

    def setUp(self):
        self.ws = Workspace(settings=False, table=False)
        self.addCleanup(self.ws.close)
        self.elsewhere = os.path.join(self.ws.root, "elsewhere")
        write_receipts(self.elsewhere, RECEIPTS, LEDGER)
        self.receipts = self.ws.path("RECEIPTS")

    def refused(self, words):
        for args in (["receipts"], ["receipts", "show", OLDER]):
            for json_flag in ([], ["--json"]):
                with self.subTest(args=args, json=json_flag):
                    done = self.ws.run(*args, *json_flag)
                    self.assertEqual(done.returncode, 1, done.stderr)
                    self.assertIn(words, done.stderr.decode())
                    self.assertNotIn(OLDER.encode(), done.stdout)
                    if json_flag:
                        self.assertIn(words, json.loads(done.stdout)["error"])

    def test_a_link(self):
        os.symlink(os.path.join(self.elsewhere, "RECEIPTS"), self.receipts)
        self.refused(f"{self.receipts} is a symbolic link to {self.elsewhere}/RECEIPTS")

    def test_a_file(self):
        with open(self.receipts, "w") as f:
            f.write("x")
        self.refused(f"{self.receipts} is a regular file, not a folder")

    def test_a_folder_others_may_write(self):
        shutil.move(os.path.join(self.elsewhere, "RECEIPTS"), self.receipts)
        for mode in (0o777, 0o775, 0o757):
            os.chmod(self.receipts, mode)
            self.refused(f"{self.receipts} has mode {mode:04o}: others may write in it")
        os.chmod(self.receipts, 0o755)
        self.assertEqual(self.ws.run("receipts").returncode, 0)

    def test_a_folder_of_another_users(self):
        if os.geteuid() != 0:
            self.skipTest("only root can give a folder to another user")
        shutil.move(os.path.join(self.elsewhere, "RECEIPTS"), self.receipts)
        os.chown(self.receipts, 65534, 65534)
        self.refused(f"{self.receipts} belongs to nobody (mode 0755), not to root, "
                     "who runs vqrvfy")


class SecondUserTest(AsSecondUser, unittest.TestCase):
    """A working folder shared with the user nobody: root's receipts are
    not nobody's to trust, and nobody is told whose they are."""

    def test_roots_receipts_are_refused_to_nobody(self):
        ws = Workspace(settings=False, table=False)
        self.addCleanup(ws.close)
        os.chmod(ws.root, 0o755)
        os.chmod(ws.dir, 0o777)
        receipts = write_receipts(ws.dir, RECEIPTS, LEDGER)
        done = ws.run("receipts", "--json", command=self.command)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(json.loads(done.stdout)["error"],
                         f"{receipts} belongs to root (mode 0755), not to nobody, who runs "
                         "vqrvfy: receipts and the ledger are kept only in a folder of the "
                         "user's own; ask root to move it aside, or use a working folder of "
                         "your own")
        # Once it is nobody's own, nobody reads it.
        for dirpath, _, names in os.walk(receipts):
            for p in [dirpath, *(os.path.join(dirpath, n) for n in names)]:
                os.chown(p, 65534, 65534)
        done = ws.run("receipts", "--json", command=self.command)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual([r["id"] for r in json.loads(done.stdout)["receipts"]],
                         [NEWER, OLDER])
        self.assertEqual(stat.S_IMODE(os.lstat(receipts).st_mode), 0o755)


if __name__ == "__main__":
    if not os.path.isfile(VQRVFY):
        sys.exit("receipts_test: set VQRVFY_BIN to the vqrvfy binary")
    unittest.main()
