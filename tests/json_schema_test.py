#!/usr/bin/env python3
"""The schemas of the command's JSON output (docs/schemas/): each a valid
Draft 2020-12 schema that stands alone, and each refusing what the command
does not print. That every output the tests see fits them is checked where
the tests run the command (cli_support.check_json_output)."""

import copy
import glob
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_support import (COMMAND_SCHEMAS, FILE_SCHEMAS,  # noqa: E402
                         NO_COMMAND_SCHEMA, SCHEMAS, SETTINGS_FIELDS, VQRVFY,
                         Workspace, check_json_output, command_word,
                         end_line, ledger_line, lines_bytes, load_schema,
                         need_jsonschema, result_record, sample_receipt,
                         schema_name, shape_errors, start_line, transfer_data,
                         transfer_file, write_receipts)

DRAFT = "https://json-schema.org/draft/2020-12/schema"
OUTPUT_SCHEMA_FILES = sorted([*COMMAND_SCHEMAS.values(), NO_COMMAND_SCHEMA])
SCHEMA_FILES = sorted(OUTPUT_SCHEMA_FILES + FILE_SCHEMAS)
# The shapes every command prints alike.
SHARED_DEFS = ["schema_version", "help", "version"]
# The shapes a receipt file and `receipts show --json` share, and those
# of the ledger's lines that are a receipt's too.
RECEIPT_DEFS = ["schema_version", "id", "time", "sha256", "count", "texts", "url", "receipt"]
LEDGER_DEFS = ["schema_version", "id", "time", "sha256", "count", "url"]


def refs(node):
    """Every "$ref" in a schema, however deep."""
    if isinstance(node, dict):
        for key, value in node.items():
            if key == "$ref":
                yield value
            else:
                yield from refs(value)
    elif isinstance(node, list):
        for item in node:
            yield from refs(item)


def resolve(schema, ref):
    """The part of `schema` that a reference within the file names."""
    node = schema
    for part in ref[2:].split("/"):
        node = node[part.replace("~1", "/").replace("~0", "~")]
    return node


class SchemaFilesTest(unittest.TestCase):
    def setUp(self):
        self.jsonschema = need_jsonschema()

    def test_each_schema_is_draft_2020_12_and_refers_only_within_itself(self):
        found = sorted(os.path.basename(p) for p in glob.glob(os.path.join(SCHEMAS, "*")))
        self.assertEqual(found, SCHEMA_FILES)
        for name in SCHEMA_FILES:
            with self.subTest(name):
                schema = load_schema(name)
                self.assertEqual(schema["$schema"], DRAFT)
                self.jsonschema.Draft202012Validator.check_schema(schema)
                for ref in refs(schema):
                    # Within the file, and naming a part that is there.
                    self.assertTrue(ref.startswith("#/"), ref)
                    resolve(schema, ref)

    def test_the_shapes_every_command_prints_are_the_same_in_each_file(self):
        first = load_schema(OUTPUT_SCHEMA_FILES[0])["$defs"]
        for name in OUTPUT_SCHEMA_FILES[1:]:
            for shape in SHARED_DEFS:
                with self.subTest(name=name, shape=shape):
                    self.assertEqual(load_schema(name)["$defs"][shape], first[shape])

    def test_a_receipt_has_one_shape_in_its_file_the_ledger_and_the_output(self):
        receipt = load_schema("receipt.schema.json")["$defs"]
        for name, shapes in [("receipts.schema.json", RECEIPT_DEFS),
                             ("ledger.schema.json", LEDGER_DEFS)]:
            for shape in shapes:
                with self.subTest(name=name, shape=shape):
                    self.assertEqual(load_schema(name)["$defs"][shape], receipt[shape])

    def test_submit_reports_the_verification_in_verifys_shape(self):
        # submit.schema.json carries verify's report (less "schema_version",
        # which only a whole output has) and the shapes it refers to.
        verify = load_schema("verify.schema.json")["$defs"]
        submit = load_schema("submit.schema.json")["$defs"]
        report = copy.deepcopy(verify["report"])
        report["required"].remove("schema_version")
        del report["properties"]["schema_version"]
        for key in ("required", "properties", "additionalProperties", "type"):
            with self.subTest(key=key):
                self.assertEqual(submit["verification"][key], report[key])
        for shape in set(refs(report)):
            with self.subTest(shape=shape):
                self.assertEqual(resolve({"$defs": submit}, shape),
                                 resolve({"$defs": verify}, shape))

    def test_settings_fields_are_those_of_the_file_with_their_widths(self):
        fields = load_schema("settings.schema.json")["$defs"]["fields"]["properties"]
        widths = {name: p["maxLength"] for name, p in fields.items() if "maxLength" in p}
        self.assertEqual(widths, {name: w for name, (_, w) in SETTINGS_FIELDS.items()})

    def test_the_command_word_picks_the_schema(self):
        cases = [
            (["verify", "--json", "A.TRN"], "verify.schema.json"),
            (["-C", "/w", "settings", "show", "--json"], "settings.schema.json"),
            (["--directory", "inspect", "verify", "--json", "A"], "verify.schema.json"),
            (["inspect", "--json", "--help"], "inspect.schema.json"),
            (["--json", "--version"], "vqrvfy.schema.json"),
            (["help", "verify", "--json"], "vqrvfy.schema.json"),
            (["frobnicate", "--json"], "vqrvfy.schema.json"),
            (["--", "verify"], "verify.schema.json"),
            (["-C", "/w", "config", "set", "--json", "--retries", "1"], "config.schema.json"),
            (["-C", "/w", "receipts", "show", "--json", "X"], "receipts.schema.json"),
        ]
        for args, name in cases:
            with self.subTest(args=args):
                self.assertEqual(schema_name(args), name, command_word(args))


T = transfer_file(3)


def replaced(line, text):
    return lines_bytes(T[:line] + [text] + T[line + 1:])


# A transfer file for each kind of finding, which inspect reports alone.
EACH_KIND = {
    "data_past_record": replaced(2, T[2] + "XYZ"),
    "cut_last_line": lines_bytes(T)[:-40],
    "cr_in_record": replaced(2, T[2][:100] + "\r" + T[2][101:]),
    "cr_only_line_end": replaced(2, T[2][:247] + "\r"),
    "not_printable": replaced(2, T[2][:50] + "\x01" + T[2][51:]),
    "trailer_count_not_digits": replaced(4, " " * 13 + "T12AB5678".ljust(235)),
    "header_not_first": lines_bytes([T[1], T[0]] + T[2:]),
    "records_after_trailer": lines_bytes(T + [transfer_data(9)]),
    "blanks_past_record": replaced(2, T[2] + "   "),
    "short_line": replaced(2, T[2][:200]),
}


class EveryKindOfReportTest(unittest.TestCase):
    """The reports of each kind of finding, as inspect and verify print them,
    fit their schemas (Workspace.run checks each)."""

    def setUp(self):
        need_jsonschema()
        self.ws = Workspace()
        self.addCleanup(self.ws.close)

    def test_each_finding_kind(self):
        kinds = load_schema("inspect.schema.json")["$defs"]["finding"]["properties"]["kind"]
        self.assertEqual(sorted(EACH_KIND), sorted(kinds["enum"]))
        for kind, data in EACH_KIND.items():
            with self.subTest(kind):
                with open(self.ws.path("DATA.TRN"), "wb") as f:
                    f.write(data)
                out = check_json_output(["inspect"], self.ws.run("inspect", "--json",
                                                                 "DATA.TRN").stdout)
                self.assertEqual([p["kind"] for p in out["problems"]], [kind])
                self.ws.run("verify", "--json", "DATA.TRN")

    def test_result_files(self):
        # Counted, counted wrong, and a transfer file given as one.
        records = [result_record("H"), result_record("D", 1), result_record("T", 2, 3)]
        wrong = records[:-1] + [result_record("T", 2, 9)]
        for name, data in [("counted", lines_bytes(records)),
                           ("counted wrong", lines_bytes(wrong)),
                           ("a transfer file", lines_bytes(T))]:
            with self.subTest(name):
                with open(self.ws.path("DATA.RES"), "wb") as f:
                    f.write(data)
                for command in ("inspect", "verify"):
                    self.ws.run(command, "--json", "--result", "DATA.RES")


def without(key):
    def change(out):
        del out[key]
    return change


def setting(path, value):
    """Sets the value at a path of keys and indexes."""
    def change(out):
        node = out
        for step in path[:-1]:
            node = node[step]
        node[path[-1]] = value
    return change


def version_last(out):
    out["schema_version"] = out.pop("schema_version")


# What the command never prints, each made from a real output: (which
# output, the change, words of the refusal).
WRONG = [
    ("verify", setting(["verdict"], "ready"), "'verdict' was unexpected"),
    ("verify", without("ready"), "'ready' is a required property"),
    ("verify", setting(["result"], "X"), "'X' is not one of"),
    ("verify", setting(["exit_status"], "0"), "exit_status: '0' is not one of"),
    ("verify", setting(["exit_status"], 2), "exit_status: 2 is not one of"),
    ("verify", setting(["server"], 21), "server: 21 is not of type"),
    ("verify", setting(["login_tls"], 0), "login_tls: 0 is not of type 'boolean'"),
    ("verify", setting(["staged_check", "sha256"], "ABC"), "staged_check/sha256"),
    ("verify", setting(["staged_check", "passed"], True), "'passed' was unexpected"),
    ("verify", setting(["log", 0, "data_records"], "1234567"),
     "log/0/data_records: '1234567' is not of type 'integer'"),
    ("verify", setting(["diagnosis"], {"text": ["why"], "reason": "x"}),
     "'reason' was unexpected"),
    ("verify", setting(["diagnosis"], {"text": ["why"], "blocked_path": "/w"}),
     "'blocked_owner' is a dependency of 'blocked_path'"),
    ("verify", setting(["diagnosis"], {"return_code": "04"}), "'text' is a required"),
    ("verify", setting(["schema_version"], 2), "schema_version: 1 was expected"),
    ("verify", version_last, "the first key is 'result'"),
    ("verify-error", setting(["link"], None), "'link' was unexpected"),
    ("verify-error", setting(["exit_status"], 143), "is not one of"),
    ("inspect", setting(["problems"], [{"line": 1, "severity": "note", "kind": "cr_in_record",
                                        "length": 1, "message": "m"}]),
     "problems/0/severity: 'error' was expected"),
    ("inspect", setting(["problems"], [{"line": 1, "severity": "warning", "kind": "not_printable",
                                        "length": 1, "message": "m"}]),
     "'byte' is a required property"),
    ("inspect", setting(["totals", "by_kind", "lost_line"], 0), "'lost_line' was unexpected"),
    ("inspect", without("totals"), "'totals' is a required property"),
    ("inspect", setting(["prediction"], None), "'read_error' is a required property"),
    ("inspect", setting(["prediction", "own_check", "line"], 3), "own_check/line"),
    ("settings", setting(["ftp-id"], "NINECHARS"), "'NINECHARS' is too long"),
    ("settings", setting(["password"], ""), "'password' was unexpected"),
    ("settings", setting(["link"], {"target": "/x", "dangling": False, "action": "refused"}),
     "link/action: 'refused' is not one of"),
    ("config", setting(["values", "password"], "x"), "'password' was unexpected"),
    ("config", setting(["values", "retries"], 101), "101 is greater than the maximum of 100"),
    ("config", setting(["values", "require_tls"], "yes"), "'yes' is not of type"),
    ("config", without("ignored_because"), "'ignored_because' is a required property"),
    ("config", setting(["state"], "ignored"), "ignored_because: None is not of type 'string'"),
    ("config", setting(["state"], "skipped"), "'skipped' is not one of"),
    ("config", setting(["exit_status"], 1), "exit_status: 0 was expected"),
    ("config-ignored", setting(["ignored_because"], None), "None is not of type 'string'"),
    ("config-ignored", setting(["ignored_because"], "planted"), "'planted' is not one of"),
    ("version", setting(["library_version"], 1), "library_version: 1 is not of type"),
    ("receipts", setting(["receipts", 0, "proof"], "trust me"),
     "receipts/0/proof: 'trust me' is not one of"),
    ("receipts", setting(["receipts", 0, "id"], "../x"), "receipts/0/id: '../x' does not match"),
    ("receipts", setting(["attempts", 0, "state"], "done"), "attempts/0/state: 'done'"),
    ("receipts", setting(["attempts", 0, "sent"], "no"), "attempts/0/sent: 'no'"),
    ("receipts", without("unreadable_ledger_lines"), "'unreadable_ledger_lines' is a required"),
    ("receipts", setting(["exit_status"], 1), "exit_status: 0 was expected"),
    ("receipts-show", setting(["receipt", "note"], "x"), "'note' was unexpected"),
    ("receipts-show", setting(["receipt", "staged_file", "sha256"], "A" * 64),
     "receipt/staged_file/sha256"),
    ("receipts-show", setting(["receipt", "target", "port"], "2121"), "receipt/target/port"),
    ("receipts-show", setting(["receipt", "ended"], "2026-12-15 07:10:45"), "receipt/ended"),
    ("receipts-show", without("receipt"), "'receipt' is a required"),
    ("receipts-error", setting(["exit_status"], 0), "exit_status: 0 is not one of"),
    ("version", setting(["exit_status"], 1), "exit_status: 0 was expected"),
]


RECEIPT_ID = "20261215T090000Z-0000a002"
FAILED_ID = "20261215T100000Z-0000f001"


class FileSchemasTest(unittest.TestCase):
    """What the command keeps in RECEIPTS/ for scripts: the shapes refuse
    what a submit never writes, and a refusal may say more."""

    def setUp(self):
        need_jsonschema()

    def test_a_wrong_receipt_or_ledger_line_is_refused(self):
        t = "2026-12-15T10:00:00Z"
        receipt = sample_receipt(RECEIPT_ID, t)
        cases = [
            ("receipt.schema.json", receipt, setting(["proof"], "trusted"), "proof"),
            ("receipt.schema.json", receipt, setting(["id"], "../x"), "id: '../x'"),
            ("receipt.schema.json", receipt, setting(["temporary"], 0), "temporary: 0"),
            ("receipt.schema.json", receipt, without("server_replies"), "'server_replies'"),
            ("receipt.schema.json", receipt, setting(["password"], "x"), "'password' was"),
            ("receipt.schema.json", receipt,
             setting(["target", "url"], "ftp://prov:pw@127.0.0.1:2121/in/Z.TRN"), "target/url"),
            ("ledger.schema.json", start_line(FAILED_ID, t),
             setting(["target"], "ftps://p:@h/Z.TRN"), "target"),
            ("ledger.schema.json", ledger_line("refused", FAILED_ID, t, reason="r"),
             setting(["target"], "ftp://p:pw@h/Z.TRN"), "target"),
            ("ledger.schema.json", start_line(FAILED_ID, t), without("no_rename"),
             "'no_rename' is a required"),
            ("ledger.schema.json", end_line(FAILED_ID, t, "failed", "x"),
             setting(["outcome"], "done"), "outcome: 'done' is not one of"),
            ("ledger.schema.json", end_line(FAILED_ID, t, "proven"),
             setting(["receipt"], "x"), "receipt"),
            ("ledger.schema.json", ledger_line("temporary", FAILED_ID, t, temporary="x"),
             setting(["extra"], 1), "'extra' was unexpected"),
            ("ledger.schema.json", ledger_line("refused", FAILED_ID, t, reason="r"),
             without("reason"), "'reason' is a required"),
            ("ledger.schema.json", end_line(FAILED_ID, t, "failed", "x"),
             setting(["event"], "finished"), "event: 'end' was expected"),
            ("ledger.schema.json", start_line(FAILED_ID, t), version_last,
             "the first key is 'event'"),
        ]
        for i, (name, good, change, words) in enumerate(cases):
            with self.subTest(i=i, name=name, words=words):
                self.assertEqual(shape_errors(name, good), [])
                wrong = copy.deepcopy(good)
                change(wrong)
                errors = shape_errors(name, wrong)
                self.assertTrue(any(words in e for e in errors), errors)

    def test_a_refusal_may_say_more(self):
        line = ledger_line("refused", FAILED_ID, "2026-12-15T10:00:00Z", reason="not ready",
                           data_file="/abs/in.trn", result="E")
        self.assertEqual(shape_errors("ledger.schema.json", line), [])


class WrongOutputTest(unittest.TestCase):
    """Real outputs pass; the same with one thing wrong is refused."""

    @classmethod
    def setUpClass(cls):
        need_jsonschema()
        ws = Workspace()
        try:
            ws.write("DATA.TRN", transfer_file(3))
            ws.run("config", "set", "--server", "FEIN", "--retries", "2", check=True)
            runs = {
                "verify": ["verify", "--json", "DATA.TRN"],
                "verify-error": ["verify", "--json", "NO-SUCH.TRN"],
                "inspect": ["inspect", "--json", "DATA.TRN"],
                "settings": ["settings", "show", "--json"],
                "config": ["config", "show", "--json"],
                "version": ["--version", "--json"],
                "receipts": ["receipts", "--json"],
                "receipts-show": ["receipts", "show", "--json", RECEIPT_ID],
                "receipts-error": ["receipts", "show", "--json", "../x"],
            }
            write_receipts(ws.dir, [sample_receipt(RECEIPT_ID, "2026-12-15T09:00:07Z")],
                           [start_line(FAILED_ID, "2026-12-15T10:00:00Z"),
                            end_line(FAILED_ID, "2026-12-15T10:00:09Z", "failed", "530")])
            cls.outputs = {}
            for name, args in runs.items():
                done = ws.run(*args)
                cls.outputs[name] = (args, check_json_output(args, done.stdout))
            # A file others may write: shown, and ignored.
            os.chmod(ws.path("VQRVFY.CONF"), 0o666)
            args = ["config", "show", "--json"]
            cls.outputs["config-ignored"] = (args, check_json_output(
                args, ws.run(*args).stdout))
        finally:
            ws.close()

    def test_real_outputs_fit(self):
        for name, (args, out) in self.outputs.items():
            with self.subTest(name):
                self.assertEqual(shape_errors(schema_name(args), out), [])

    def test_a_wrong_output_is_refused(self):
        for i, (name, change, words) in enumerate(WRONG):
            args, out = self.outputs[name]
            wrong = copy.deepcopy(out)
            change(wrong)
            with self.subTest(i=i, output=name, words=words):
                errors = shape_errors(schema_name(args), wrong)
                self.assertTrue(any(words in e for e in errors), errors)

    def test_the_check_of_a_run_fails_on_a_wrong_output(self):
        args, _ = self.outputs["verify"]
        failed = b'{"schema_version":1,"error":"e","exit_status":1}\n'
        for line, words in [(b'{"schema_version":1,"result":"X"}\n', "does not fit verify"),
                            (failed[:-1], "not one line"),
                            (failed + failed, "not one line"),
                            (b'[1]\n', "not a JSON object"),
                            (b'{"schema_version":1,\n', "not JSON"),
                            (b'{"schema_version":1,"schema_version":2,"error":"e",'
                             b'"exit_status":1}\n', "given twice")]:
            with self.subTest(line=line):
                with self.assertRaisesRegex(AssertionError, words):
                    check_json_output(args, line)
        # Checked against the schema of the command that printed it: a run
        # that failed is verify's, but no usage error ends in status 1.
        check_json_output(args, failed)
        with self.assertRaisesRegex(AssertionError, "does not fit vqrvfy.schema.json"):
            check_json_output(["--json", "--bogus"], failed)


if __name__ == "__main__":
    if not os.path.isfile(VQRVFY):
        sys.exit("json_schema_test: set VQRVFY_BIN to the vqrvfy binary")
    unittest.main()
