#!/usr/bin/env python3
"""The example hosts (examples/: C, C# and Python) on the shipped example,
each run as its user runs it, against the library as built.

    hosts_test.py c|csharp|python

The example verifies ('U', the upload file in the working folder, one
summary line and log entry of 300 data records); a copy whose data file is
examples/BROKEN.TRN fails, and the host exits 1 naming 'E' and the module's
message, and prints the failure VqrvfyLastFailure gives as its numbers and
the message as shown. Every host leaves the shipped example as it was; the C# and Python
hosts make their working folder below $TMPDIR and remove it again. The
Python host also loads the library by its runtime name, libvqrvfy.so.1.

Environment: VQRVFY_LIBRARY (the built libvqrvfy.so), VQRVFY_HOST_EXAMPLE
(the C host), VQRVFY_MONO and VQRVFY_CSHARP_HOST (mono, VqrvfyHost.exe).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_support import skip_or_fail_in_ci  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLES = os.path.join(ROOT, "examples")
PYTHON_HOST = os.path.join(EXAMPLES, "python", "vqrvfy_host.py")
LIBRARY = os.environ.get("VQRVFY_LIBRARY", "")
FAMILY = sys.argv.pop(1) if len(sys.argv) > 1 else ""

RECORDS = 302  # SUBMISSION.TRN: header, 300 data records, trailer
SUMMARY = re.compile(r"^(?:Summary line: )?  \(       300 data records submitted "
                     r"to QDA on (\d\d/\d\d/\d{4})\)$", re.M)
LOG_ENTRY = re.compile(r"^Log entry 1: (\d\d/\d\d/\d{4}) 000300$", re.M)
BROKEN_SAYS = "VERIFICATION ERROR: Reading record 5 of VQR Transfer file!"
# The same failure as a value: VQRVFY_FAILURE_DATA_FILE_READ_FAILED (8) of
# VQRVFY_FILE_TRANSFER (1), status 04, record 5, no system reason; then the
# message's lines.
BROKEN_LAST_FAILURE = ['Last failure 8: file 1, status 04, record 5, reason ""',
                       "  " + BROKEN_SAYS, "  ", "  Return Code: 04"]
# What each host says on stderr when the run fails, besides the module's
# message.
FAILURE_LINE = {
    "c": None,
    "csharp": "VqrvfyHost: the run ended with ResultCode 'E', not 'U'",
    "python": "vqrvfy_host: the run ended with ResultCode 'E', not 'U'",
}


def required(variable):
    value = os.environ.get(variable, "")
    if not value or not os.path.isfile(value):
        skip_or_fail_in_ci(f"{variable}={value!r} names no file")
    return value


def snapshot(folder):
    """Every file below folder, by its path, with its bytes."""
    files = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


def copy_example(source, destination, data_file="SUBMISSION.TRN"):
    """The example in `destination`, with source's `data_file` as its
    SUBMISSION.TRN."""
    os.mkdir(destination)
    shutil.copyfile(os.path.join(source, data_file),
                    os.path.join(destination, "SUBMISSION.TRN"))
    shutil.copyfile(os.path.join(source, "FTPQDA.CFG"),
                    os.path.join(destination, "FTPQDA.CFG"))
    shutil.copytree(os.path.join(source, "FEIN"), os.path.join(destination, "FEIN"))


class Host(unittest.TestCase):
    """One host family on the example and on a broken copy of it."""

    def setUp(self):
        required("VQRVFY_LIBRARY")
        self.scratch = tempfile.mkdtemp(prefix="vq-hosts-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        self.tmp = os.path.join(self.scratch, "tmp")  # the hosts' TMPDIR
        os.mkdir(self.tmp)
        self.shipped = snapshot(EXAMPLES)

    def env(self, **extra):
        env = dict(os.environ, VQRVFY_PAUSE_MS="0", VQRVFY_DISPLAY="log",
                   TMPDIR=self.tmp)
        env.update(extra)
        return env

    def run_host(self, example_dir, **env):
        """Runs the host; returns (status, stdout, stderr, working folder)."""
        work = None
        if FAMILY == "c":
            # The C host works in its current folder: it is given a copy.
            work = os.path.join(self.scratch, "work")
            copy_example(example_dir, work)
            args = [required("VQRVFY_HOST_EXAMPLE"), "SUBMISSION.TRN",
                    "file://" + os.path.join(work, "FEIN") + "/"]
        elif FAMILY == "csharp":
            args = [required("VQRVFY_MONO"), required("VQRVFY_CSHARP_HOST"), example_dir]
            env.setdefault("LD_LIBRARY_PATH", os.path.dirname(LIBRARY))
        elif FAMILY == "python":
            args = [sys.executable, PYTHON_HOST] + (
                [] if "LD_LIBRARY_PATH" in env else ["--library", LIBRARY]) + [example_dir]
        else:
            self.fail(f"no host family {FAMILY!r}: give c, csharp or python")
        done = subprocess.run(args, cwd=work or self.scratch, env=self.env(**env),
                              stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, errors="replace", timeout=120)
        if work is None:
            found = re.search(r"^Working folder: (.*)$", done.stdout, re.M)
            work = found.group(1) if found else ""
        return done.returncode, done.stdout, done.stderr, work

    def assert_left_as_found(self, work):
        self.assertEqual(snapshot(EXAMPLES), self.shipped, "the example was changed")
        if FAMILY != "c":
            self.assertEqual(os.path.dirname(work), self.tmp, "not below TMPDIR")
            self.assertEqual(os.listdir(self.tmp), [], "the working folder is left")

    def assert_verified(self, status, out, err, work):
        self.assertEqual((status, err), (0, ""), out)
        lines = out.splitlines()
        # The module names the folder as getcwd() does: links resolved.
        upload = os.path.join(os.path.realpath(work), "UPLOAD", "ZELKIFTP.TRN")
        for line in ("ResultCode 'U'", "LogCount 1", f"Upload file: {upload}"):
            self.assertIn(line, lines, out)
        summary, entry = SUMMARY.search(out), LOG_ENTRY.search(out)
        self.assertTrue(summary and entry, out)
        self.assertEqual(summary.group(1), entry.group(1), "summary and log dates")
        session = re.search(r"^FtpSession (\d+)$", out, re.M)
        self.assertTrue(session and int(session.group(1)) >= 1, out)
        if FAMILY != "c":
            self.assertEqual(lines[-1], "All checks passed.")
        if FAMILY == "python":
            self.assertRegex(out, r"(?m)^Dialogs: FETCH 1, TRANSDLG [1-9]\d* refreshes, "
                                  r"last at 100%: \"Verifying: Processing record - +302\"$")

    def test_the_example_verifies(self):
        status, out, err, work = self.run_host(EXAMPLES)
        self.assert_verified(status, out, err, work)
        if FAMILY == "c":  # the C host's working folder stays for a look
            with open(os.path.join(work, "UPLOAD", "ZELKIFTP.TRN"), "rb") as f:
                records = f.read().split(b"\r\n")
            self.assertEqual(records[-1], b"")
            self.assertEqual([len(r) for r in records[:-1]], [248] * RECORDS)
        self.assert_left_as_found(work)

    def test_a_broken_example_fails_and_says_so(self):
        broken = os.path.join(self.scratch, "broken")
        copy_example(EXAMPLES, broken, "BROKEN.TRN")
        status, out, err, work = self.run_host(broken)
        self.assertEqual(status, 1, out + err)
        self.assertIn("ResultCode 'E'", out.splitlines())
        self.assertNotIn("Upload file:", out)
        self.assertIn(BROKEN_SAYS, err)
        lines = out.splitlines()
        at = lines.index(BROKEN_LAST_FAILURE[0]) if BROKEN_LAST_FAILURE[0] in lines else -1
        self.assertEqual(lines[at:at + len(BROKEN_LAST_FAILURE)] if at >= 0 else [],
                         BROKEN_LAST_FAILURE, out)
        if FAILURE_LINE[FAMILY]:
            self.assertTrue(any(line.startswith(FAILURE_LINE[FAMILY])
                                for line in err.splitlines()), err)
        self.assert_left_as_found(work)


class PythonHostByRuntimeName(Host):
    """The Python host without --library: the loader finds libvqrvfy.so.1,
    as on a machine with the runtime package alone."""

    def test_the_example_verifies(self):
        lib = os.path.join(self.scratch, "lib")
        os.mkdir(lib)
        os.symlink(os.path.abspath(LIBRARY), os.path.join(lib, "libvqrvfy.so.1"))
        status, out, err, work = self.run_host(EXAMPLES, LD_LIBRARY_PATH=lib)
        self.assertRegex(out, r"(?m)^Library: libvqrvfy\.so\.1, version \d+\.\d+\.\d+$")
        self.assert_verified(status, out, err, work)
        self.assert_left_as_found(work)


def load_tests(loader, tests, pattern):
    suite = unittest.TestSuite([loader.loadTestsFromTestCase(Host)])
    if FAMILY == "python":
        suite.addTest(PythonHostByRuntimeName("test_the_example_verifies"))
    return suite


if __name__ == "__main__":
    unittest.main(verbosity=2)
