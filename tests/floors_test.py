#!/usr/bin/env python3
"""The source tree's floors: no library file includes a folder above its own.

From the bottom: layout and the public header; platform; recfile; settings
and display; verify and fein (side by side, neither includes the other);
run. The command in tools/ sits beside the module, not on it: it may
include only the public header, layout/ and settings/ (the library it links
besides libvqrvfy.so), and of the platform below settings its error value
and its quiet writes to the operator's stream. Tests and fuzz targets are
above everything.
"""
import pathlib
import re
import sys
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent
FLOOR = {"include": -1, "layout": 0, "platform": 1, "recfile": 2,
         "settings": 3, "display": 3, "verify": 4, "fein": 4, "run": 5}
TOOLS_MAY_INCLUDE = {"layout", "settings", "tools"}
TOOLS_MAY_INCLUDE_FROM_PLATFORM = {"platform/error.h", "platform/quiet_write.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources(folder):
    for path in sorted((ROOT / folder).glob("*")):
        if path.suffix in (".h", ".cc") and not path.stem.endswith("_test"):
            yield path


def folder_of(include):
    return include.split("/")[0] if "/" in include else "include"


def wrong_includes():
    found = []
    for folder, floor in FLOOR.items():
        for path in sources(folder):
            for inc in INCLUDE.findall(path.read_text(encoding="utf-8")):
                target = folder_of(inc)
                if target == folder:
                    continue
                if target not in FLOOR or FLOOR[target] >= floor:
                    found.append(f"{path.relative_to(ROOT)}: {inc}")
    for path in sources("tools"):
        for inc in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if folder_of(inc) not in TOOLS_MAY_INCLUDE | {"include"} and \
                    inc not in TOOLS_MAY_INCLUDE_FROM_PLATFORM:
                found.append(f"{path.relative_to(ROOT)}: {inc}")
    return found


class Floors(unittest.TestCase):
    def test_no_include_runs_up_or_sideways(self):
        self.assertEqual(wrong_includes(), [])

    def test_the_check_sees_a_wrong_include(self):
        # The pattern must match the includes as the tree writes them.
        self.assertEqual(INCLUDE.findall('#include "run/run.h"\n'), ["run/run.h"])
        self.assertTrue(any(True for _ in sources("run")))


if __name__ == "__main__":
    sys.exit(unittest.main())
