#!/usr/bin/env python3
"""The tty display as a person sees it: vqrvfy (and a plain host of the
library) run in a real terminal, tmux, read back with capture-pane."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_support import (HOST_EXAMPLE, PASSWORD, SETTINGS_FIELDS,  # noqa: E402
                         TABLE_NAME, USER, VQRVFY,
                         FtpServer, UploadServer, Workspace, result_record,
                         skip_or_fail_in_ci, transfer_file)

FTP_TEST_SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                               "ftp_test_server.py")

WAIT = 30  # seconds before a wait for the screen gives up
STATUS = re.compile(r"^status=(\d+)$", re.M)  # what `echo "status=$?"` prints
ELAPSED = re.compile(r"^ms=(\d+)$", re.M)
CSI = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]")
# The command's bar in a UTF-8 terminal: full blocks, a partial eighth,
# blanks; then the share.
BLOCK_BAR = re.compile(r"^\[[\u2588-\u258f ]+\] +(\d+)%")
HASH_BAR = re.compile(r"^\[#*-*\] +(\d+)%")
RATE = re.compile(r"\b\d+(\.\d+)?[kMG]? rec/s\b")
PROMPT = "Press Enter or Esc to continue."


def timed(command):
    """command, then its time in milliseconds as "ms=N"; keeps its status."""
    return (f"s=$(date +%s%N); {command}; st=$?; "
            f"echo \"ms=$(( ($(date +%s%N) - s) / 1000000 ))\"; (exit $st)")


def ended(screen):
    return STATUS.search(screen) is not None


def frames(raw):
    """The frames drawn in place (each starts by hiding the cursor and ends
    by showing it), each as its non-empty lines, escapes taken out."""
    out = []
    for chunk in raw.decode("utf-8", "replace").split("\x1b[?25l")[1:]:
        body = chunk.split("\x1b[?25h")[0]
        lines = [CSI.sub("", line).replace("\r", "") for line in body.split("\r\n")]
        out.append([line for line in lines if line])
    return out


def progress_frames(raw):
    return [f for f in frames(raw) if f and f[0] == "File Verification"]


def mute_ftp_server(served):
    """An FTP server (tests/ftp_test_server.py) that never answers RETR;
    returns it and its port."""
    with open(os.path.join(served, TABLE_NAME), "wb") as f:
        f.write(b"PROV0001 123456789 01\r\n")
    server = subprocess.Popen(
        ["/usr/bin/python3", FTP_TEST_SERVER, "--dir", served, "--user", "",
         "--password", "", "--commands", os.path.join(served, "log"),
         "--retr", "mute"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return server, int(server.stdout.readline().split()[1])


def stop_server(server):
    server.terminate()
    server.wait(timeout=10)
    server.stdout.close()


class Terminal:
    """A shell in a tmux pane of its own server (its own socket)."""

    def __init__(self, cwd, env):
        self.dir = tempfile.mkdtemp(prefix="vq-tmux-")
        self.socket = os.path.join(self.dir, "socket")
        self.log = os.path.join(self.dir, "pane.log")
        full_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                    "HOME": self.dir, "TERM": "xterm-256color",
                    "LANG": "C.UTF-8", "PS1": "$ ", **env}
        self.tmux("new-session", "-d", "-x", "100", "-y", "40", "-c", cwd,
                  "env " + " ".join(f"{k}='{v}'" for k, v in full_env.items()) +
                  " bash --norc --noprofile", env=full_env)
        self.wait_for(lambda s: s.strip().endswith("$"))
        # Everything the programs write to the terminal, escapes included.
        self.tmux("pipe-pane", "-o", f"cat >> {self.log}")

    def tmux(self, *args, env=None):
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *args],
                              capture_output=True, text=True, check=True,
                              env=env or os.environ).stdout

    def type(self, text):
        self.tmux("send-keys", "-l", text)
        self.tmux("send-keys", "Enter")

    def keys(self, *keys):
        self.tmux("send-keys", *keys)

    def screen(self):
        return self.tmux("capture-pane", "-p")

    def cursor(self):
        flag, x = self.tmux("display", "-p", "#{cursor_flag} #{cursor_x}").split()
        return flag == "1", int(x)

    def raw(self):
        with open(self.log, "rb") as f:
            return f.read()

    def wait_for(self, predicate, what="the screen"):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            screen = self.screen()
            if predicate(screen):
                return screen
            time.sleep(0.05)
        raise AssertionError(f"waited in vain for {what}; screen:\n{self.screen()}")

    def run(self, command):
        """Runs a command line; returns its exit status and the screen."""
        self.type("clear")
        self.wait_for(lambda s: s.strip() == "$")
        self.type(f"{command}; echo \"status=$?\"")
        screen = self.wait_for(ended, "the command to end")
        self.wait_prompt()
        return int(STATUS.search(screen).group(1)), screen

    def wait_prompt(self):
        self.wait_for(lambda s: s.rstrip().split("\n")[-1] == "$", "the prompt")

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"],
                       capture_output=True)
        shutil.rmtree(self.dir, ignore_errors=True)


def need_tmux():
    if shutil.which("tmux") is None:
        skip_or_fail_in_ci("tmux is not installed (apt-get install tmux)")


def terminal_is_sane(test, term):
    """Echo and line editing on, cursor shown, the prompt at a line start."""
    status, screen = term.run(
        "stty -a | grep -o -w -E -- '-?(echo|icanon)' | sort | paste -sd' '")
    test.assertEqual(status, 0)
    test.assertRegex(screen, re.compile(r"^echo icanon$", re.M))
    visible, x = term.cursor()
    test.assertTrue(visible, "cursor hidden")
    test.assertEqual(x, 2, "the prompt does not start a line")


class TtyDisplayTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_tmux()

    def setUp(self):
        self.ws = Workspace()
        # No VQRVFY_DISPLAY: in a terminal the tty display is the default.
        self.term = Terminal(self.ws.dir, {"VQRVFY_PAUSE_MS": "0"})

    def tearDown(self):
        self.term.close()
        self.ws.close()

    def test_progress_then_error_box_that_waits_for_enter(self):
        # 500 good result records, then one the module cannot read: the
        # progress shows, then the error box in its place.
        records = [result_record("H")]
        records += [result_record("D", i) for i in range(1, 500)]
        records.append("X" * 301)
        self.ws.write("BAD.RES", records)
        size = os.path.getsize(self.ws.path("BAD.RES"))
        self.term.type(f"clear; {VQRVFY} verify --result BAD.RES; echo \"status=$?\"")
        screen = self.term.wait_for(lambda s: PROMPT in s, "the error box")
        drawn = progress_frames(self.term.raw())
        self.assertGreaterEqual(len(drawn), 1)
        for frame in drawn:
            self.assertEqual(len(frame), 4, frame)
            # The file-type line without the module's padding.
            self.assertEqual(frame[1], "Verifying record count and structure of VQR "
                                       "Transfer file.")
            count = re.fullmatch(r"Verifying: Processing record - +(\d+)", frame[3])
            self.assertTrue(count, frame)
            # The true share: records of 302 bytes against the file's size.
            records_read = int(count.group(1))
            self.assertLessEqual(records_read, 500)
            bar = BLOCK_BAR.match(frame[2])
            self.assertTrue(bar, frame)
            self.assertEqual(int(bar.group(1)), records_read * 302 * 100 // size, frame)
        # The progress is taken down before the box is drawn.
        self.assertNotIn("File Verification", screen)
        self.assertNotIn("Processing record", screen)
        self.assertRegex(screen, r"\+-- Error! -+\+")
        self.assertIn("| VERIFICATION ERROR: Reading record 501 of VQR Result file!",
                      screen)
        self.assertRegex(screen, r"\| Return Code: 04 +\|")
        # Waiting: the command has not gone on to its report.
        self.assertNotIn("Result:", screen)
        self.assertFalse(ended(screen))
        self.term.keys("Enter")
        screen = self.term.wait_for(ended, "the command to end")
        self.term.wait_prompt()
        self.assertIn("Result: 'E'", screen)
        self.assertEqual(STATUS.search(screen).group(1), "1")
        # The message stands once, in the box; below it, why.
        self.assertEqual(screen.count("Reading record 501 of VQR Result file!"), 1, screen)
        self.assertIn("Error shown to the operator: in the box above", screen)
        self.assertIn("Why:", screen)
        terminal_is_sane(self, self.term)

    def test_share_stops_at_100_percent_and_a_rate_shows(self):
        # Ten million short lines: the module, which expects records of 302
        # bytes from the size, counts past 100% many times over; the
        # command's share of the file read never passes 100%.
        n = 10_000_000
        with open(self.ws.path("SHORT.RES"), "wb") as f:
            f.write((result_record("H") + "\r\n").encode())
            f.write(b"x\r\n" * n)
            f.write((result_record("T", count=n + 2) + "\r\n").encode())
        size = os.path.getsize(self.ws.path("SHORT.RES"))
        self.assertGreater((n + 2) * 100 // (size // 302), 100)
        # The last count stays on screen through the module's pause.
        self.term.type(f"clear; VQRVFY_PAUSE_MS=1500 {VQRVFY} verify --result "
                       f"SHORT.RES; echo \"status=$?\"")
        screen = self.term.wait_for(
            lambda s: "Processing record - 10,000,002" in s, "the last count")
        bar_line = next(line for line in screen.splitlines() if BLOCK_BAR.match(line))
        self.assertEqual(BLOCK_BAR.match(bar_line).group(1), "100")
        self.assertRegex(bar_line, RATE)
        self.assertFalse(ended(screen))  # still in the run
        screen = self.term.wait_for(ended, "the command to end")
        self.term.wait_prompt()
        self.assertEqual(STATUS.search(screen).group(1), "0", screen)
        self.assertNotIn("Processing record", screen)
        shares = [int(BLOCK_BAR.match(f[2]).group(1)) for f in progress_frames(self.term.raw())]
        self.assertGreaterEqual(len(shares), 1)
        self.assertLessEqual(max(shares), 100)
        terminal_is_sane(self, self.term)

    def test_upload_run_clears_its_progress(self):
        self.ws.write("BIG.TRN", transfer_file(20000))
        self.term.type("clear")
        started = time.monotonic()
        status, screen = self.term.run(f"{VQRVFY} verify BIG.TRN")
        elapsed = time.monotonic() - started
        self.assertEqual(status, 0, screen)
        self.assertIn("Result: 'U'", screen)
        # The progress was drawn, and is gone from the screen.
        raw = self.term.raw()
        self.assertIn(b"Verifying: Processing record", raw)
        self.assertNotIn("Verifying: Processing record", screen)
        self.assertNotIn("File Verification", screen)
        # 2,002 refreshes; at most one frame per 50 ms reaches the terminal.
        frames = raw.count(b"\x1b[?25l")
        self.assertGreaterEqual(frames, 1)
        self.assertLessEqual(frames, 2 + int(elapsed * 20), f"{frames} frames")
        terminal_is_sane(self, self.term)

    def test_no_waiting_when_input_is_not_a_terminal(self):
        self.ws.write("EMPTY.TRN", [])
        status, screen = self.term.run(f"{VQRVFY} verify EMPTY.TRN < /dev/null")
        self.assertEqual(status, 1)
        self.assertIn("| VERIFICATION ERROR: EOF upon reading VQR Transfer file!", screen)
        self.assertNotIn("Press Enter", screen)
        terminal_is_sane(self, self.term)

    def test_ctrl_c_while_the_error_box_waits(self):
        # Each key that ends the command with a signal, as a shell reports it.
        self.ws.write("EMPTY.TRN", [])
        for key, said, status in (("C-c", "vqrvfy: interrupted", "130"),
                                  ("C-\\", "vqrvfy: stopped by SIGQUIT", "131")):
            with self.subTest(key=key):
                self.term.type(f"clear; {VQRVFY} verify EMPTY.TRN; echo \"status=$?\"")
                self.term.wait_for(lambda s: PROMPT in s, "the error box")
                self.term.keys(key)
                screen = self.term.wait_for(ended, "the command to end")
                self.term.wait_prompt()
                self.assertIn(said, screen)
                self.assertEqual(STATUS.search(screen).group(1), status)
                self.assertNotIn("Result:", screen)
                terminal_is_sane(self, self.term)

    def test_blocks_only_where_the_terminal_takes_utf8(self):
        self.ws.write("DATA.TRN", transfer_file(300))
        self.term.run("true")  # the pane's log is there from now on
        # (locale settings before the command, the bar it draws)
        for locale, bar in [("", BLOCK_BAR), ("LANG=C ", HASH_BAR),
                            ("LC_ALL=C ", HASH_BAR), ("LANG=C LC_CTYPE=en_US.UTF-8 ", BLOCK_BAR)]:
            with self.subTest(locale=locale):
                before = len(self.term.raw())
                status, screen = self.term.run(f"{locale}{VQRVFY} verify DATA.TRN")
                self.assertEqual(status, 0, screen)
                drawn = progress_frames(self.term.raw()[before:])
                self.assertGreaterEqual(len(drawn), 1)
                for frame in drawn:
                    self.assertRegex(frame[2], bar)

    def test_control_characters_in_the_module_text_are_shown_not_obeyed(self):
        # The file-type description comes from FTPQDA.CFG: an escape
        # sequence there reaches the terminal as text.
        at, width = SETTINGS_FIELDS["file-type-1"]
        data = bytearray(self.ws.read("FTPQDA.CFG"))
        data[at:at + width] = b"\x1b[31mRED\x07".ljust(width)
        with open(self.ws.path("FTPQDA.CFG"), "wb") as f:
            f.write(data)
        self.ws.write("DATA.TRN", transfer_file(300))
        status, screen = self.term.run(f"{VQRVFY} verify DATA.TRN")
        self.assertEqual(status, 0, screen)
        raw = self.term.raw()
        self.assertNotIn(b"\x1b[31m", raw)
        self.assertNotIn(b"\x07", raw)
        drawn = progress_frames(raw)
        self.assertGreaterEqual(len(drawn), 1)
        self.assertEqual(drawn[0][1], "Verifying record count and structure of "
                                      "\\x1B[31mRED\\x07 file.")

    def start_empty_run(self, before=""):
        self.ws.write("EMPTY.TRN", [])
        self.term.type(f"clear; {before}{VQRVFY} verify EMPTY.TRN; echo \"status=$?\"")

    def test_keys_at_the_error_box(self):
        # (keys typed while the box waits, text they would have echoed, the
        # key that closes it)
        cases = [([], "", "Escape"), ([], "", "Enter"),
                 (["-l abc", "Up", "Down"], "abc", "Escape"),  # arrows do not close it
                 (["-l xyz", "C-d"], "xyz", "Enter")]
        for typed, text, closing in cases:
            with self.subTest(typed=typed, closing=closing):
                self.start_empty_run()
                self.term.wait_for(lambda s: PROMPT in s, "the error box")
                for k in typed:
                    self.term.keys(*(["-l", k[3:]] if k.startswith("-l ") else [k]))
                time.sleep(0.5)
                screen = self.term.screen()
                self.assertFalse(ended(screen), screen)
                self.assertIn(PROMPT, screen)
                if text:
                    self.assertNotIn(text, screen)  # not echoed
                self.term.keys(closing)
                screen = self.term.wait_for(ended, "the command to end")
                self.term.wait_prompt()
                self.assertEqual(STATUS.search(screen).group(1), "1")
                self.assertIn("Result: 'E'", screen)
                self.assertNotIn(PROMPT, screen)  # the prompt goes, the box stays
                self.assertRegex(screen, r"\+-- Error! -+\+")
                if text:
                    self.assertNotIn(text, screen)
                terminal_is_sane(self, self.term)

    def test_keys_typed_before_the_box_do_not_close_it(self):
        self.start_empty_run(before="sleep 1; ")
        time.sleep(0.3)
        self.term.keys("Enter")
        self.term.wait_for(lambda s: PROMPT in s, "the error box")
        time.sleep(0.5)
        self.assertFalse(ended(self.term.screen()))
        self.term.keys("Enter")
        screen = self.term.wait_for(ended, "the command to end")
        self.term.wait_prompt()
        self.assertEqual(STATUS.search(screen).group(1), "1")
        terminal_is_sane(self, self.term)

    def slow_fetch(self, port):
        """Starts a transfer run against the mute server; returns the fetch
        line's pattern once it is on screen."""
        self.ws.write("DATA.TRN", transfer_file(3))
        url = f"ftp://127.0.0.1:{port}/"
        self.term.type(f"clear; {VQRVFY} verify --server {url} DATA.TRN; "
                       "echo \"status=$?\"")
        line = re.compile(r"Fetching the FEIN table from ftp://127\.0\.0\.1:"
                          + str(port) + r"/ \.\.\. (\d+) s")
        self.term.wait_for(lambda s: line.search(s), "the fetch line")
        return line

    def test_a_slow_fetch_counts_up_in_place(self):
        served = tempfile.mkdtemp(prefix="vq-mute-")
        server, port = mute_ftp_server(served)
        try:
            line = self.slow_fetch(port)
            first = int(line.search(self.term.screen()).group(1))
            later = self.term.wait_for(
                lambda s: line.search(s) and int(line.search(s).group(1)) > first,
                "the fetch's seconds to count up")
            self.assertEqual(len(line.findall(later)), 1, later)  # drawn in place
            server.terminate()  # the fetch fails at once, and says so
            screen = self.term.wait_for(lambda s: PROMPT in s, "the error box")
            self.assertNotIn("Fetching the FEIN table", screen)
            self.assertIn("Provider FEIN Table could not be downloaded", screen)
            self.term.keys("Enter")
            screen = self.term.wait_for(ended, "the command to end")
            self.term.wait_prompt()
            self.assertIn("Result: 'E'", screen)
            terminal_is_sane(self, self.term)
        finally:
            stop_server(server)
            shutil.rmtree(served, ignore_errors=True)

    def test_ctrl_c_while_the_fetch_counts(self):
        served = tempfile.mkdtemp(prefix="vq-mute-")
        server, port = mute_ftp_server(served)
        try:
            self.slow_fetch(port)
            self.term.keys("C-c")
            screen = self.term.wait_for(ended, "the command to end")
            self.term.wait_prompt()
            self.assertEqual(STATUS.search(screen).group(1), "130")
            self.assertIn("vqrvfy: interrupted", screen)
            self.assertNotIn("Fetching the FEIN table", screen)  # taken down
            terminal_is_sane(self, self.term)
        finally:
            stop_server(server)
            shutil.rmtree(served, ignore_errors=True)

    def test_ctrl_c_at_the_password_prompt_gives_back_the_echo(self):
        self.ws.write("DATA.TRN", transfer_file(5))
        for key, status in (("C-c", "130"), ("C-\\", "131")):
            with self.subTest(key=key):
                self.term.type(f"clear; {VQRVFY} verify --server ftp://127.0.0.1:9/ "
                               f"--user prov DATA.TRN; echo \"status=$?\"")
                self.term.wait_for(lambda s: "Password for prov on 127.0.0.1:" in s,
                                   "the password prompt")
                self.term.keys(key)
                screen = self.term.wait_for(ended, "the command to end")
                self.term.wait_prompt()
                self.assertEqual(STATUS.search(screen).group(1), status)
                terminal_is_sane(self, self.term)


class SubmitAtTerminalTest(unittest.TestCase):
    """submit as a person runs it: the send's progress in place, Ctrl-C
    during it, and the question before a file is sent twice."""

    @classmethod
    def setUpClass(cls):
        need_tmux()

    def setUp(self):
        self.ws = Workspace()
        self.addCleanup(self.ws.close)
        self.ws.write("DATA.TRN", transfer_file(40))
        self.term = Terminal(self.ws.dir, {"VQRVFY_PAUSE_MS": "0"})
        self.addCleanup(self.term.close)
        with open(os.path.join(self.term.dir, ".netrc"), "w") as f:
            f.write(f"machine 127.0.0.1 login {USER} password {PASSWORD}\n")
        os.chmod(os.path.join(self.term.dir, ".netrc"), 0o600)

    def test_the_send_shows_its_share_in_place_and_ctrl_c_stops_it(self):
        server = UploadServer("--stor", "trickle")
        self.addCleanup(server.stop)
        self.term.type(f"clear; {VQRVFY} submit --send-to {server.url}ZELKIFTP.TRN "
                       f"DATA.TRN; echo \"status=$?\"")
        # The file fits the connection's buffers: all of it is handed over
        # at once, and the server takes it a byte at a time.
        self.term.wait_for(
            lambda s: f"Sending to ftp://{USER}@127.0.0.1:{server.port}/ZELKIFTP.TRN" in s
            and re.search(r"^\[[\u2588-\u258f ]+\] *100%  waiting for the server", s, re.M),
            "the send's bar")
        self.term.keys("C-c")
        screen = self.term.wait_for(ended, "the command to end")
        self.term.wait_prompt()
        self.assertEqual(STATUS.search(screen).group(1), "130")
        self.assertIn("Interrupted", screen)
        self.assertIn("vqrvfy: interrupted", screen)
        self.assertNotIn("Sending to", screen)  # the progress taken down
        self.assertEqual(server.files(), [])
        terminal_is_sane(self, self.term)

    def test_a_file_sent_before_is_sent_again_only_when_the_user_says_so(self):
        drop = tempfile.mkdtemp(prefix="vq-drop-")
        self.addCleanup(shutil.rmtree, drop, True)
        target = f"file://{drop}/ZELKIFTP.TRN"
        self.assertEqual(self.ws.run("submit", "--send-to", target, "DATA.TRN").returncode, 0)
        for answer, status, words in (("n", "1", "Not sent"), ("", "1", "Not sent"),
                                      ("y", "0", "Copied to")):
            with self.subTest(answer=answer):
                self.term.type(f"clear; {VQRVFY} submit --send-to {target} DATA.TRN; "
                               f"echo \"status=$?\"")
                self.term.wait_for(lambda s: "Send it again? [y/N]" in s, "the question")
                self.term.type(answer)
                screen = self.term.wait_for(ended, "the command to end")
                self.term.wait_prompt()
                self.assertEqual(STATUS.search(screen).group(1), status, screen)
                self.assertIn(words, screen)


class JsonInTerminalTest(unittest.TestCase):
    """--json never waits for a key, even in a terminal."""

    @classmethod
    def setUpClass(cls):
        need_tmux()

    def setUp(self):
        self.ws = Workspace()
        self.term = Terminal(self.ws.dir, {"VQRVFY_PAUSE_MS": "0"})
        self.term.type("set -o pipefail")
        self.ws.write("EMPTY.TRN", [])

    def tearDown(self):
        self.term.close()
        self.ws.close()

    def test_error_box_does_not_wait(self):
        for command in [f"{VQRVFY} verify --json EMPTY.TRN",
                        f"{VQRVFY} verify --json EMPTY.TRN | cat",
                        f"VQRVFY_DISPLAY=tty {VQRVFY} verify --json EMPTY.TRN | cat"]:
            with self.subTest(command=command):
                # Waits in vain (and fails) if anything waits for Enter.
                status, screen = self.term.run(command)
                self.assertEqual(status, 1, screen)
                self.assertNotIn("Press Enter", screen)
                self.assertIn('"result":"E"', screen)
                self.assertIn("EOF upon reading VQR Transfer file", screen)
                terminal_is_sane(self, self.term)


class PauseTest(unittest.TestCase):
    """The pause at the end of a verification is for an operator at a
    terminal; a pipeline with no terminal at either end is not kept."""

    @classmethod
    def setUpClass(cls):
        need_tmux()

    def setUp(self):
        self.ws = Workspace()
        self.ws.write("DATA.TRN", transfer_file(5))
        self.term = Terminal(self.ws.dir, {})  # no VQRVFY_PAUSE_MS

    def tearDown(self):
        self.term.close()
        self.ws.close()

    def test_pause_only_with_a_terminal(self):
        # (redirections, whether the 2-second pause is made)
        for redirect, pauses in [("", True), ("< /dev/null", True),
                                 ("| cat", True), ("< /dev/null | cat", False),
                                 ("< /dev/null > out.txt", False)]:
            with self.subTest(redirect=redirect):
                status, screen = self.term.run(
                    timed(f"{VQRVFY} verify DATA.TRN {redirect}"))
                self.assertEqual(status, 0, screen)
                took = int(ELAPSED.search(screen).group(1))
                if pauses:
                    self.assertGreaterEqual(took, 1900, screen)
                else:
                    self.assertLess(took, 1500, screen)


class PasswordPromptTest(unittest.TestCase):
    """The prompt for a password, against a real FTP server that logs what
    it receives."""

    @classmethod
    def setUpClass(cls):
        need_tmux()
        cls.server = FtpServer()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.ws = Workspace(table=False)
        self.ws.write("DATA.TRN", transfer_file(5))
        self.term = Terminal(self.ws.dir, {"VQRVFY_PAUSE_MS": "0"})
        self.server.forget()

    def tearDown(self):
        self.term.close()
        self.ws.close()

    def start(self, *options):
        self.term.type(f"clear; {VQRVFY} verify --server {self.server.url} "
                       f"--user {FtpServer.USER} {' '.join(options)} DATA.TRN; "
                       "echo \"status=$?\"")

    def answer(self, keys):
        self.start()
        self.term.wait_for(lambda s: "Password for prov on 127.0.0.1:" in s,
                           "the password prompt")
        for k in keys:
            if k.startswith("-l "):
                self.term.keys("-l", k[3:])
            else:
                self.term.keys(k)
        screen = self.term.wait_for(ended, "the command to end")
        self.term.wait_prompt()
        return int(STATUS.search(screen).group(1)), screen

    def test_answers_at_the_prompt(self):
        # (keys typed, exit status, words on the screen, whether the server
        # may hear from the command)
        cases = [
            (["-l " + FtpServer.PASSWORD, "Enter"], 0, "Result: 'U'", True),
            (["C-d"], 2, "cancelled", False),
            (["-l ab", "C-d", "C-d"], 2, "cancelled", False),
            (["-l pw", "C-g", "Enter"], 2, "control character", False),
            (["-l pw", "Escape", "-l [2J", "Enter"], 2, "control character", False),
        ]
        for keys, status, words, contacted in cases:
            with self.subTest(keys=keys):
                self.server.forget()
                got, screen = self.answer(keys)
                self.assertEqual(got, status, screen)
                self.assertIn(words, screen)
                if contacted:
                    self.assertIn(f"'USER {FtpServer.USER}'", self.server.received())
                else:
                    self.assertEqual(self.server.received(), [])
                self.assertNotIn(FtpServer.PASSWORD, screen)
                terminal_is_sane(self, self.term)

    def test_no_prompt_with_json(self):
        status, screen = self.term.run(
            f"{VQRVFY} verify --json --server {self.server.url} "
            f"--user {FtpServer.USER} DATA.TRN")
        self.assertEqual(status, 2, screen)
        self.assertNotIn("Password for", screen)
        self.assertIn('"exit_status":2', screen)
        self.assertEqual(self.server.received(), [])


class LibraryTtyDisplayTest(unittest.TestCase):
    """A plain host of libvqrvfy.so gets the module's own tty display."""

    @classmethod
    def setUpClass(cls):
        need_tmux()

    def setUp(self):
        self.ws = Workspace()
        self.term = Terminal(self.ws.dir, {"VQRVFY_PAUSE_MS": "0"})
        self.server = "file://" + self.ws.path("FEIN") + "/"

    def tearDown(self):
        self.term.close()
        self.ws.close()

    def test_error_box_waits_for_enter(self):
        self.ws.write("EMPTY.TRN", [])
        self.term.type(f"clear; {HOST_EXAMPLE} EMPTY.TRN {self.server}; "
                       "echo \"status=$?\"")
        screen = self.term.wait_for(lambda s: "Press Enter" in s, "the error box")
        self.assertRegex(screen, r"\+-- Error! -+\+")
        self.assertNotIn("ResultCode", screen)
        self.term.keys("Enter")
        screen = self.term.wait_for(ended, "the host to end")
        self.term.wait_prompt()
        self.assertIn("ResultCode 'E'", screen)
        terminal_is_sane(self, self.term)

    def test_a_slow_fetch_shows_where_from_and_for_how_long(self):
        served = tempfile.mkdtemp(prefix="vq-mute-")
        with open(os.path.join(served, TABLE_NAME), "wb") as f:
            f.write(b"PROV0001 123456789 01\r\n")
        server = subprocess.Popen(
            ["/usr/bin/python3", FTP_TEST_SERVER, "--dir", served, "--user", "",
             "--password", "", "--commands", os.path.join(served, "log"),
             "--retr", "mute"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            port = int(server.stdout.readline().split()[1])
            self.ws.write("DATA.TRN", transfer_file(3))
            url = f"ftp://127.0.0.1:{port}/"
            self.term.type(f"clear; {HOST_EXAMPLE} "
                           f"DATA.TRN {url}; echo \"status=$?\"")
            line = re.compile(r"Fetching the FEIN table from ftp://127\.0\.0\.1:"
                              + str(port) + r"/ \.\.\. (\d+) s")
            first = self.term.wait_for(lambda s: line.search(s), "the fetch line")
            later = self.term.wait_for(
                lambda s: line.search(s) and
                int(line.search(s).group(1)) > int(line.search(first).group(1)),
                "the fetch's seconds to count up")
            self.assertEqual(len(line.findall(later)), 1, later)  # drawn in place
            server.terminate()  # the fetch fails at once, and says so
            self.term.wait_for(lambda s: "Press Enter" in s, "the error box")
            self.term.keys("Enter")
            screen = self.term.wait_for(ended, "the host to end")
            self.assertIn("ResultCode 'E'", screen)
            terminal_is_sane(self, self.term)
        finally:
            server.terminate()
            server.wait(timeout=10)
            server.stdout.close()
            shutil.rmtree(served, ignore_errors=True)

    def test_progress_of_an_upload_run(self):
        self.ws.write("DATA.TRN", transfer_file(300))
        status, screen = self.term.run(f"{HOST_EXAMPLE} DATA.TRN {self.server}")
        self.assertEqual(status, 0, screen)
        self.assertIn("ResultCode 'U'", screen)
        self.assertIn(b"Verifying: Processing record", self.term.raw())
        # The run takes its progress off the screen as it returns.
        self.assertNotIn("Verifying: Processing record", screen)
        self.assertNotIn("File Verification", screen)
        terminal_is_sane(self, self.term)


if __name__ == "__main__":
    if not os.path.isfile(VQRVFY) or not os.path.isfile(HOST_EXAMPLE):
        sys.exit("tty_test: set VQRVFY_BIN and VQRVFY_HOST_EXAMPLE")
    unittest.main()
