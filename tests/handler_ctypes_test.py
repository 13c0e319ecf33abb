#!/usr/bin/env python3
"""A Python host that draws its own dialogs: ctypes loads libvqrvfy.so,
registers a handler and runs one verification. (Not for a sanitizer build:
ctypes cannot load an AddressSanitizer library; tests.cmake leaves it out
there.)"""

import ctypes
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_support import (FTP_ID, SETTINGS_SIZE, Workspace,  # noqa: E402
                         lines_bytes, skip_or_fail_in_ci, transfer_file)

LIBRARY = os.environ.get("VQRVFY_LIBRARY", "")
EXPECTED_VERSION = os.environ.get("VQRVFY_EXPECTED_VERSION", "")
N = 25  # data records: with header and trailer, 27 records


class Dialog(ctypes.Structure):
    _fields_ = [("size", ctypes.c_uint32), ("panel", ctypes.c_char_p),
                ("mode", ctypes.c_int32), ("title", ctypes.c_char_p),
                ("percent", ctypes.c_char_p), ("progress", ctypes.c_char_p),
                ("status", ctypes.c_char_p), ("message", ctypes.c_char_p)]


Handler = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.POINTER(Dialog),
                           ctypes.c_void_p)


def load():
    if not LIBRARY or not os.path.isfile(LIBRARY):
        skip_or_fail_in_ci(f"no library at VQRVFY_LIBRARY={LIBRARY!r}")
    lib = ctypes.CDLL(LIBRARY)
    lib.VqrvfySetDialogHandler.argtypes = [Handler, ctypes.c_void_p]
    lib.VqrvfySetDialogHandler.restype = None
    lib.VqrvfyVersion.restype = ctypes.c_char_p
    lib.FtpOpenSession.argtypes = [ctypes.c_char_p] * 3 + [ctypes.c_uint32]
    lib.FtpOpenSession.restype = ctypes.c_int32
    lib.FtpCloseSession.argtypes = [ctypes.c_int32]
    lib.VQRVFY.argtypes = [ctypes.c_void_p] * 3
    return lib


class HandlerFromPython(unittest.TestCase):
    def setUp(self):
        self.lib = load()
        self.ws = Workspace(settings=False, table=False)
        self.addCleanup(self.ws.close)
        settings = bytearray(b" " * SETTINGS_SIZE)
        settings[2265:2273] = FTP_ID.encode()
        with open(self.ws.path("FTPQDA.CFG"), "wb") as f:
            f.write(settings)
        self.ws.write_table([f"{FTP_ID} 123456789 07"])
        self.ws.write("in.dat", transfer_file(N))

    def run_module(self, url):
        tc = bytearray(b" " * 989)
        hs = bytearray(b" " * 34)
        report = bytearray(5000)
        tc[0:2] = b"11"  # a transfer file of type 1
        tc[2:2 + len(self.ws.dir) + 1] = self.ws.dir.encode() + b"\0"
        tc[102:109] = b"in.dat\0"
        tc[122:130] = b"%08d" % os.path.getsize(self.ws.path("in.dat"))
        session = self.lib.FtpOpenSession(url.encode(), b"", b"", 0)
        self.assertGreaterEqual(session, 1)
        struct.pack_into("<i", tc, 982, session)
        blocks = [(ctypes.c_char * len(b)).from_buffer(b) for b in (tc, hs, report)]
        here = os.getcwd()
        os.chdir(self.ws.dir)
        try:
            self.lib.VQRVFY(*blocks)
        finally:
            os.chdir(here)
            self.lib.FtpCloseSession(session)
        return chr(tc[988])

    def test_fetch_notice_then_each_refresh(self):
        seen = []

        @Handler
        def on_dialog(dialog, context):
            d = dialog.contents
            seen.append((d.size, d.panel, d.mode, d.title, d.percent,
                         d.progress, d.status, d.message, context))
            return 0

        record = self.ws.path("gs.jsonl")
        os.environ["VQRVFY_DISPLAY"] = "record:" + record
        os.environ["VQRVFY_PAUSE_MS"] = "0"
        url = f"file://{self.ws.dir}/FEIN/"
        self.lib.VqrvfySetDialogHandler(on_dialog, 1234)
        try:
            result = self.run_module(url)
        finally:
            self.lib.VqrvfySetDialogHandler(Handler(), None)
        self.assertEqual(result, "U")
        self.assertFalse(os.path.exists(record), "the record: display was used")
        size = ctypes.sizeof(Dialog)
        self.assertEqual(seen[0], (size, b"FETCH", 0, b"Fetching the FEIN table",
                                   None, None, None, url.encode(), 1234))
        # A refresh at records 10 and 20, and one as the run ends.
        progress = (b"Verifying record count and structure of "
                    + b" " * 30 + b" file.")
        self.assertEqual(
            [s[4:7] for s in seen[1:]],
            [(b"%03d" % p, progress, b"Verifying: Processing record - %10d" % n)
             for p, n in ((37, 10), (74, 20), (100, 27))])
        for s in seen[1:]:
            self.assertEqual(s[:4] + s[7:], (size, b"TRANSDLG", 1,
                                             b"File Verification", None, 1234))
        with open(self.ws.path("FEINTBL.FLE"), "rb") as f:
            self.assertEqual(f.read(), lines_bytes([f"{FTP_ID} 123456789 07"]))

    def test_only_minus_8010_is_an_event_code(self):
        # Other answers are no event for GS: the run goes on. 57526 is -8010
        # cut to 16 bits, and must not end the process (this one).
        os.environ["VQRVFY_DISPLAY"] = "log"
        os.environ["VQRVFY_PAUSE_MS"] = "0"
        for answer in (1, -1, 8010, 57526, -8010 - 65536, 2**31 - 1):
            with self.subTest(answer=answer):
                @Handler
                def on_dialog(dialog, context):
                    return answer

                self.lib.VqrvfySetDialogHandler(on_dialog, None)
                try:
                    result = self.run_module(f"file://{self.ws.dir}/FEIN/")
                finally:
                    self.lib.VqrvfySetDialogHandler(Handler(), None)
                self.assertEqual(result, "U")

    def test_version_is_the_projects(self):
        self.assertTrue(EXPECTED_VERSION, "VQRVFY_EXPECTED_VERSION is not set")
        self.assertEqual(self.lib.VqrvfyVersion(), EXPECTED_VERSION.encode())


if __name__ == "__main__":
    unittest.main(verbosity=2)
