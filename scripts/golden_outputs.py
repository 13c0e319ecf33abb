#!/usr/bin/env python3
"""Records what the vqrvfy command prints, for comparing two builds that must
behave alike (a reorganisation of the code, say):

    python3 scripts/golden_outputs.py build/vqrvfy OUT_DIR
    diff -r OUT_BEFORE OUT_AFTER

Every help text; verify (text, JSON, the record: lines of its dialogs and the
log display's stderr), inspect (text and JSON) and settings show (text and
JSON) on the shipped examples and on a table of broken files. Each run gets a
fresh copy of examples/ in a scratch folder; its path and today's date are
written as <W> and <DATE>, so two recordings compare byte for byte."""

import datetime
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
EXAMPLES = os.path.join(ROOT, "examples")


def record(n):
    return ("M%012dD" % n + ("CLAIM %06d" % n).ljust(30)).ljust(248)


HEADER = " " * 13 + "H" + " " * 234


def trailer(count):
    return " " * 13 + "T" + "%08d" % count + " " * 226


def lines(records, end="\r\n"):
    return "".join(r + end for r in records).encode("latin-1")


def with_cr(records, line, column):
    records = list(records)
    records[line] = records[line][:column] + "\r" + records[line][column + 1:]
    return records


WHOLE = [HEADER] + [record(i) for i in range(1, 6)] + [trailer(7)]
DATA_FILES = {
    "whole.trn": lines(WHOLE),
    "lf.trn": lines(WHOLE, "\n"),
    "no-header.trn": lines(WHOLE[1:-1] + [trailer(6)]),
    "no-trailer.trn": lines(WHOLE[:-1]),
    "count-differs.trn": lines(WHOLE[:-1] + [trailer(5)]),
    "count-not-digits.trn": lines(WHOLE[:-1] + [" " * 13 + "T" + "12AB5678" + " " * 226]),
    "past-record.trn": lines(WHOLE[:3] + [WHOLE[3] + "XYZ"] + WHOLE[4:]),
    "cut-last-line.trn": lines(WHOLE)[:-40],
    "cr-in-record.trn": lines(with_cr(WHOLE, 3, 100)),
    "empty.trn": b"",
    "after-trailer.trn": lines(WHOLE + [record(9)]),
    "bytes.trn": lines([HEADER, record(1)[:50] + "\x01\xe9" + record(1)[52:], trailer(3)]),
    "result.res": lines([("R%019dH" % 0).ljust(300)] +
                        [("R%019dD" % i).ljust(300) for i in (1, 2)] +
                        [("R%019dT%08d" % (3, 4)).ljust(300)]),
}
HELP = [["--help"], ["help", "verify"], ["help", "inspect"], ["help", "settings"],
        ["verify", "--help"], ["inspect", "--help"], ["settings", "--help"],
        ["--version"], ["--version", "--json"], ["help", "frob"], ["frob"],
        ["verify"], ["verify", "--json"]]


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: golden_outputs.py VQRVFY OUT_DIR")
    vqrvfy, out = os.path.abspath(sys.argv[1]), sys.argv[2]
    os.makedirs(out, exist_ok=True)
    today = datetime.date.today()
    dates = [today.strftime("%m/%d/%Y"), today.strftime("%Y%m%d")]

    def run(name, args, data=None, result=False):
        scratch = tempfile.mkdtemp(prefix="vq-golden-")
        work = os.path.join(scratch, "w")
        shutil.copytree(EXAMPLES, work, ignore=shutil.ignore_patterns("csharp", "python", "*.c"))
        if data is not None:
            with open(os.path.join(work, "DATA"), "wb") as f:
                f.write(data)
        record = os.path.join(scratch, "dialogs.jsonl")
        env = dict(os.environ, VQRVFY_PAUSE_MS="0", VQRVFY_DISPLAY="record:" + record,
                   HOME=scratch, LC_ALL="C.UTF-8")
        env.pop("VQRVFY_FTP_PASSWORD", None)
        done = subprocess.run([vqrvfy, *args], cwd=work, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120)
        dialogs = b""
        if os.path.exists(record):
            with open(record, "rb") as f:
                dialogs = f.read()
        text = (b"$ vqrvfy " + " ".join(args).encode() + b"\n== status %d\n== stdout\n" %
                done.returncode + done.stdout + b"== stderr\n" + done.stderr +
                b"== record:\n" + dialogs)
        text = text.replace(work.encode(), b"<W>").replace(scratch.encode(), b"<S>")
        for d in dates:
            text = text.replace(d.encode(), b"<DATE>")
        with open(os.path.join(out, name), "wb") as f:
            f.write(text)
        shutil.rmtree(scratch)

    for i, args in enumerate(HELP):
        run("help-%02d" % i, args)
    run("settings-show", ["settings", "show"])
    run("settings-show-json", ["settings", "show", "--json"])
    for example in ("SUBMISSION.TRN", "BROKEN.TRN"):
        for form in ([], ["--json"]):
            run(f"verify-{example}{''.join(form)}", ["verify", *form, example])
            run(f"inspect-{example}{''.join(form)}", ["inspect", *form, example])
    for name, data in DATA_FILES.items():
        kind = ["--result"] if name.endswith(".res") else []
        for form in ([], ["--json"]):
            run(f"verify-{name}{''.join(form)}", ["verify", *kind, *form, "DATA"], data)
            run(f"inspect-{name}{''.join(form)}", ["inspect", *kind, *form, "DATA"], data)
    print(out)


if __name__ == "__main__":
    main()
