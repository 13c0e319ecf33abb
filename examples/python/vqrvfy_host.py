#!/usr/bin/env python3
"""vqrvfy_host: a host of the verification module in Python, through ctypes.

    python3 vqrvfy_host.py [--library LIB] EXAMPLE_DIR

Copies EXAMPLE_DIR's SUBMISSION.TRN, FTPQDA.CFG and FEIN/ (the FEIN table
folder) into a fresh temporary working folder, opens a file:// session on
that FEIN/ folder, verifies SUBMISSION.TRN there with one VQRVFY call and
checks what came back: ResultCode 'U', the upload file at
UPLOAD/ZELKIFTP.TRN in the working folder, and the summary lines in
ReportText, which agree with the submission log. It draws the module's
dialogs itself: a handler registered with VqrvfySetDialogHandler counts
the progress refreshes and keeps the last status line. It prints what it
read (after 'E' with the run's failure as VqrvfyLastFailure gives it),
removes the working folder and exits 0, or 1 with the reason when a check
fails.

LIB is a path or a name for the loader: by default libvqrvfy.so.1 (the
runtime package's library) on Linux and vqrvfy.dll on Windows. The 32-bit
DLL's entries use the stdcall convention, so on Windows the library is
loaded with WinDLL and the handler made with WINFUNCTYPE; elsewhere CDLL
and CFUNCTYPE.

The module pauses 2 s at the end of a verification so that an operator
sees the final count; VQRVFY_PAUSE_MS=0 in the environment skips the pause
(unattended runs, tests).

Standard library only: this file is all a host needs besides the library.
"""

import argparse
import ctypes
import os
import pathlib
import re
import shutil
import struct
import sys
import tempfile

# The blocks' layout, as include/vqrvfy.h names it.
TC_SIZE, HS_SIZE, REPORT_SIZE = 989, 34, 5000
TC_MODE, TC_FILE_TYPE = 0, 1
TC_FOLDER, TC_FOLDER_WIDTH = 2, 100
TC_FILE_NAME, TC_FILE_NAME_WIDTH = 102, 20
TC_FILE_SIZE = 122
TC_LOG_COUNT, TC_LOG_ENTRIES = 130, 132
TC_FTP_SESSION, TC_RESULT_CODE = 982, 988
LOG_ENTRY_SIZE, LOG_ENTRY_MAX = 17, 50

DATA_FILE = "SUBMISSION.TRN"
SETTINGS_FILE = "FTPQDA.CFG"
TABLE_FOLDER = "FEIN"
UPLOAD_FOLDER, UPLOAD_NAME = "UPLOAD", "ZELKIFTP.TRN"
# The module's upload path must fit its 100-character field.
MAX_WORKING_FOLDER = 76
SUMMARY = re.compile(rb"  \( *([0-9,]+) data records submitted to QDA on "
                     rb"(\d\d/\d\d/\d{4})\)")
LOG_ENTRY = re.compile(rb"(\d\d/\d\d/\d{4}) (\d{6})")

WINDOWS = os.name == "nt"
DEFAULT_LIBRARY = "vqrvfy.dll" if WINDOWS else "libvqrvfy.so.1"
Loader = ctypes.WinDLL if WINDOWS else ctypes.CDLL
FUNCTYPE = ctypes.WINFUNCTYPE if WINDOWS else ctypes.CFUNCTYPE


class HostFailure(Exception):
    """A check that failed; the message says which, for the operator."""


def visible(text):
    """Text for a terminal: control characters (C0, DEL, C1) and bytes that
    are not UTF-8 as \\xHH, so no byte from a file name or from the module
    can move the cursor or clear the screen."""
    if isinstance(text, str):
        text = os.fsencode(text)
    out = []
    for ch in text.decode("utf-8", "surrogateescape"):
        code = ord(ch)
        if 0xDC80 <= code <= 0xDCFF:  # a byte that was not UTF-8
            out.append(f"\\x{code - 0xDC00:02x}")
        elif code < 0x20 or 0x7F <= code <= 0x9F:
            out.append(f"\\x{code:02x}")
        else:
            out.append(ch)
    return "".join(out)


# ---- the library


class Dialog(ctypes.Structure):
    """VqrvfyDialog: a panel the module shows, or the FETCH notice."""
    _fields_ = [("size", ctypes.c_uint32), ("panel", ctypes.c_char_p),
                ("mode", ctypes.c_int32), ("title", ctypes.c_char_p),
                ("percent", ctypes.c_char_p), ("progress", ctypes.c_char_p),
                ("status", ctypes.c_char_p), ("message", ctypes.c_char_p)]


DialogHandler = FUNCTYPE(ctypes.c_int32, ctypes.POINTER(Dialog), ctypes.c_void_p)


class Failure(ctypes.Structure):
    """VqrvfyFailure: the last run's failure, as include/vqrvfy.h lays it
    out (2324 bytes, no padding)."""
    _fields_ = [("size", ctypes.c_uint32), ("failure", ctypes.c_int32),
                ("file", ctypes.c_int32), ("record", ctypes.c_uint32),
                ("status", ctypes.c_char * 4), ("reason", ctypes.c_char * 256),
                ("message", ctypes.c_char * 2048)]


def load_library(name):
    """The library with every entry this host calls declared, so that
    ctypes passes and returns each value at its real width."""
    try:
        lib = Loader(name)
    except OSError as e:
        raise HostFailure(f"cannot load the library {visible(name)}: "
                          f"{visible(str(e))}") from None
    lib.VQRVFY.argtypes = [ctypes.c_void_p] * 3
    lib.VQRVFY.restype = None
    lib.FtpOpenSession.argtypes = [ctypes.c_char_p] * 3 + [ctypes.c_uint32]
    lib.FtpOpenSession.restype = ctypes.c_int32
    lib.FtpCloseSession.argtypes = [ctypes.c_int32]
    lib.FtpCloseSession.restype = None
    lib.VqrvfySetDialogHandler.argtypes = [DialogHandler, ctypes.c_void_p]
    lib.VqrvfySetDialogHandler.restype = None
    lib.VqrvfyVersion.argtypes = []
    lib.VqrvfyVersion.restype = ctypes.c_char_p
    lib.VqrvfyLastFailure.argtypes = [ctypes.POINTER(Failure)]
    lib.VqrvfyLastFailure.restype = ctypes.c_int32
    return lib


class Dialogs:
    """What the module showed, as the handler received it. The callback
    object is kept here for as long as it is registered: were it collected,
    the library would call freed memory."""

    def __init__(self):
        self.fetch_from = []    # FETCH notices: the server asked
        self.refreshes = 0      # TRANSDLG panels
        self.last_percent = b""
        self.last_status = b""
        self.errors = []        # FTPERROR messages
        self.others = []        # any other panel's name
        self.failures = []      # what went wrong inside the handler
        self.callback = DialogHandler(self._on_dialog)

    def _on_dialog(self, dialog, context):
        # The strings live only during this call: ctypes copies each into
        # bytes as it is read. An exception must not cross into the library.
        try:
            d = dialog.contents
            if d.panel == b"TRANSDLG":
                self.refreshes += 1
                self.last_percent, self.last_status = d.percent, d.status
            elif d.panel == b"FTPERROR":
                self.errors.append(d.message or b"")
            elif d.panel == b"FETCH":
                self.fetch_from.append(d.message or b"")
            else:
                self.others.append(d.panel or b"")
        except Exception as e:  # noqa: BLE001 - reported after the run
            self.failures.append(str(e))
        return 0  # -8010 would end the process at once


# ---- the working folder


def make_working_folder(example_dir):
    """A fresh folder of this user's own (mkdtemp: mode 0700, a new name)
    holding copies of the example, so the shipped files stay untouched."""
    work = tempfile.mkdtemp(prefix="vqrvfy-host-")
    try:
        if len(os.fsencode(work)) > MAX_WORKING_FOLDER:
            raise HostFailure(
                f"the working folder {visible(work)} is longer than the "
                f"module's {MAX_WORKING_FOLDER} characters: set TMPDIR to a "
                "shorter folder")
        for name in (DATA_FILE, SETTINGS_FILE):
            shutil.copyfile(os.path.join(example_dir, name),
                            os.path.join(work, name))
        shutil.copytree(os.path.join(example_dir, TABLE_FOLDER),
                        os.path.join(work, TABLE_FOLDER))
    except (OSError, shutil.Error, HostFailure) as e:
        shutil.rmtree(work, ignore_errors=True)
        if isinstance(e, HostFailure):
            raise
        raise HostFailure(f"cannot copy the example from "
                          f"{visible(example_dir)}: {visible(str(e))}") from None
    return work


# ---- the blocks


def transfer_control(data_file, session):
    """TransferControl for a transfer file in the working folder."""
    tc = bytearray(b" " * TC_SIZE)
    tc[TC_MODE:TC_MODE + 1] = b"1"            # a transfer file
    tc[TC_FILE_TYPE:TC_FILE_TYPE + 1] = b"1"  # the type that is verified
    # Folder "." is the working folder, which the module works in anyway;
    # text fields end with a NUL when shorter than their width.
    tc[TC_FOLDER:TC_FOLDER + 2] = b".\0"
    name = data_file.encode("ascii") + b"\0"
    tc[TC_FILE_NAME:TC_FILE_NAME + len(name)] = name
    size = min(os.path.getsize(data_file), 99999999)
    tc[TC_FILE_SIZE:TC_FILE_SIZE + 8] = b"%08d" % size
    # FtpSession is a 4-byte little-endian integer at offset 982, off every
    # 4-byte boundary: "<i" packs exactly those 4 bytes, lowest first,
    # whatever this machine's byte order.
    struct.pack_into("<i", tc, TC_FTP_SESSION, session)
    return tc


def call_module(lib, tc, hs, report):
    """One VQRVFY call on the three blocks. ctypes hands over pointers into
    the bytearrays themselves, so what the module writes lands in them."""
    views = [(ctypes.c_char * len(b)).from_buffer(b) for b in (tc, hs, report)]
    lib.VQRVFY(*views)


def text_field(block, offset, width):
    """A text field: its bytes up to the first NUL."""
    return bytes(block[offset:offset + width]).split(b"\0", 1)[0]


def read_back(tc, report):
    """What the call left in the blocks."""
    # LogCount (2 bytes at offset 130) and FtpSession (4 bytes at 982) are
    # little-endian whatever this machine's byte order, and nothing aligns
    # them: 982 is off every 4-byte boundary and the block may start
    # anywhere. A ctypes cast into the block (POINTER(c_int32)) would read
    # in this machine's order and may fault on the unaligned address;
    # struct.unpack_from with "<" reads the bytes themselves, little-endian.
    (log_count,) = struct.unpack_from("<H", tc, TC_LOG_COUNT)
    (session,) = struct.unpack_from("<i", tc, TC_FTP_SESSION)
    entries = [bytes(tc[TC_LOG_ENTRIES + i * LOG_ENTRY_SIZE:
                        TC_LOG_ENTRIES + (i + 1) * LOG_ENTRY_SIZE])
               for i in range(min(log_count, LOG_ENTRY_MAX))]
    summary = [line for line in text_field(report, 0, REPORT_SIZE).split(b"\r\n")
               if line]
    return {"result": chr(tc[TC_RESULT_CODE]),
            "folder": text_field(tc, TC_FOLDER, TC_FOLDER_WIDTH),
            "file_name": text_field(tc, TC_FILE_NAME, TC_FILE_NAME_WIDTH),
            "log_count": log_count, "log": entries, "session": session,
            "summary": summary}


# ---- the checks


def check_result(outcome, dialogs):
    if outcome["result"] == "U":
        return
    # The error dialog's lines, one to a line, each escaped.
    said = "".join("\n  the module said: " + "\n    ".join(
        visible(line) for line in m.splitlines() if line) for m in dialogs.errors)
    raise HostFailure(f"the run ended with ResultCode "
                      f"'{visible(outcome['result'])}', not 'U'{said}")


def check_upload_file(outcome, work):
    """Folder and FileName name UPLOAD/ZELKIFTP.TRN in the working folder."""
    folder = os.fsdecode(outcome["folder"])
    expected = os.path.join(work, UPLOAD_FOLDER)
    path = os.path.join(folder, os.fsdecode(outcome["file_name"]))
    # samefile: the Windows build gives the folder upper-cased, with "\".
    if (outcome["file_name"] != UPLOAD_NAME.encode() or not os.path.isdir(folder)
            or not os.path.samefile(folder, expected) or not os.path.isfile(path)):
        raise HostFailure(f"the upload file is {visible(path)}, not "
                          f"{visible(os.path.join(expected, UPLOAD_NAME))}")


def check_summary(outcome):
    """One summary line per trailer, each with its log entry's date and
    count (a log entry holds six digits, so counts past 999,999 are left
    out of the comparison)."""
    lines, log = outcome["summary"], outcome["log"]
    if not lines or not 1 <= outcome["log_count"] <= LOG_ENTRY_MAX:
        raise HostFailure(f"ReportText holds {len(lines)} summary lines and "
                          f"LogCount is {outcome['log_count']}")
    for line, entry in zip(lines, log):
        summary, logged = SUMMARY.fullmatch(line), LOG_ENTRY.fullmatch(entry)
        if not summary or not logged:
            raise HostFailure(f"unexpected summary line \"{visible(line)}\" "
                              f"or log entry \"{visible(entry)}\"")
        count = int(summary.group(1).replace(b",", b""))
        if summary.group(2) != logged.group(1) or (
                count <= 999999 and count != int(logged.group(2))):
            raise HostFailure(f"the summary line \"{visible(line)}\" does not "
                              f"match the log entry \"{visible(entry)}\"")


def check_dialogs(dialogs):
    if dialogs.failures:
        raise HostFailure("the dialog handler failed: "
                          + "; ".join(visible(f) for f in dialogs.failures))
    if not dialogs.fetch_from or not dialogs.refreshes:
        raise HostFailure(f"the handler saw {len(dialogs.fetch_from)} FETCH "
                          f"notices and {dialogs.refreshes} progress refreshes")


# ---- the run


def print_outcome(outcome, dialogs):
    print(f"ResultCode '{visible(outcome['result'])}'")
    if outcome["result"] == "U":  # Folder and FileName name the upload file
        print("Upload file: " + visible(os.path.join(
            os.fsdecode(outcome["folder"]), os.fsdecode(outcome["file_name"]))))
    print(f"LogCount {outcome['log_count']}")
    for i, entry in enumerate(outcome["log"], 1):
        print(f"Log entry {i}: {visible(entry)}")
    print(f"FtpSession {outcome['session']}")
    for line in outcome["summary"]:
        print("Summary line: " + visible(line))
    last = (f", last at {visible(dialogs.last_percent or b'')}%: "
            f"\"{visible(dialogs.last_status or b'')}\"" if dialogs.refreshes else "")
    print(f"Dialogs: FETCH {len(dialogs.fetch_from)}, "
          f"TRANSDLG {dialogs.refreshes} refreshes{last}")
    if dialogs.others:
        print("Other panels: " + ", ".join(visible(p) for p in dialogs.others))


def print_last_failure(lib):
    """After 'E': why, as a value. A host acts on the numbers, which never
    change (include/vqrvfy.h: 8 is VQRVFY_FAILURE_DATA_FILE_READ_FAILED, the
    record that cannot be read whole), not on the message's words."""
    f = Failure(size=ctypes.sizeof(Failure))
    if lib.VqrvfyLastFailure(ctypes.byref(f)) < 0:
        return
    # A c_char array field reads as its bytes up to the first NUL.
    print(f"Last failure {f.failure}: file {f.file}, status {visible(f.status)}, "
          f"record {f.record}, reason \"{visible(f.reason)}\"")
    for line in re.split(rb"\r?\n", f.message):
        print("  " + visible(line))


def verify_in(lib, work, dialogs):
    """Opens the session, runs VQRVFY with the working folder as the current
    directory (where the module reads and writes), and closes it again."""
    url = pathlib.Path(work, TABLE_FOLDER).as_uri() + "/"
    session = lib.FtpOpenSession(url.encode(), b"", b"", 0)
    if session < 1:
        raise HostFailure(f"FtpOpenSession refused {visible(url)}")
    print(f"FEIN table from: {visible(url)}")
    here = os.getcwd()
    hs, report = bytearray(b" " * HS_SIZE), bytearray(REPORT_SIZE)
    lib.VqrvfySetDialogHandler(dialogs.callback, None)
    try:
        os.chdir(work)
        tc = transfer_control(DATA_FILE, session)
        call_module(lib, tc, hs, report)
    finally:
        # A NULL handler: back to the display VQRVFY_DISPLAY picks.
        lib.VqrvfySetDialogHandler(DialogHandler(), None)
        os.chdir(here)
        lib.FtpCloseSession(session)
    return read_back(tc, report)


def run(library, example_dir):
    lib = load_library(library)
    print(f"Library: {visible(library)}, version "
          f"{visible(lib.VqrvfyVersion() or b'')}")
    work = make_working_folder(example_dir)
    try:
        print(f"Working folder: {visible(work)}")
        dialogs = Dialogs()
        outcome = verify_in(lib, work, dialogs)
        print_outcome(outcome, dialogs)
        if outcome["result"] == "E":
            print_last_failure(lib)
        check_result(outcome, dialogs)
        check_upload_file(outcome, work)
        check_summary(outcome)
        check_dialogs(dialogs)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("All checks passed.")


class Arguments(argparse.ArgumentParser):
    """The command line; a usage error quotes the arguments escaped."""

    def error(self, message):
        self.print_usage(sys.stderr)
        self.exit(2, f"{self.prog}: error: {visible(message)}\n")


def main(argv=None):
    parser = Arguments(
        prog="vqrvfy_host.py",
        description="Verifies EXAMPLE_DIR's SUBMISSION.TRN with the module, "
                    "in a copy of the example, and checks the outcome.")
    parser.add_argument("--library", metavar="LIB", default=DEFAULT_LIBRARY,
                        help="the library: a path, or a name the loader "
                             f"finds (default {DEFAULT_LIBRARY})")
    parser.add_argument("example_dir", metavar="EXAMPLE_DIR",
                        help="a folder holding SUBMISSION.TRN, FTPQDA.CFG and FEIN/")
    args = parser.parse_args(argv)
    # Whatever reaches the terminal is escaped, and the stream must not
    # fail on a character the locale cannot show.
    sys.stdout.reconfigure(errors="backslashreplace")
    try:
        run(args.library, args.example_dir)
    except (HostFailure, OSError) as e:
        sys.stdout.flush()
        reason = str(e) if isinstance(e, HostFailure) else visible(str(e))
        print(f"vqrvfy_host: {reason}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
