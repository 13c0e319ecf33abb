#!/usr/bin/env python3
"""The source tree's floors: no file reaches, by its includes or by the
includes of what it includes, a room it may not use.

At the very bottom, common/chars: how characters are spelled (the one
escaper and its spellings, ASCII case and hex digits, UTF-8 sequences). It
reaches nothing, so that every room may use it: the module's terminal, log
and record displays, its FTP texts and URLs, the command and inspect all
escape alike. The module, from there up: the public header (include/);
layout; platform; recfile; failure (every way a run fails, as the value each
step returns: it stands on recfile for the file status it carries, and
display, verify, fein and run speak it); settings and display; verify and
fein (side by side, neither includes the other); run. The shared floor
common/ holds what the module's neighbours share: common/text (text from
outside on its way to a terminal or JSON, with the JSON library, which the
module does not link) stands on layout and common/chars, and no room of the
module uses it; common/terminal (one terminal layer: what the library's
displays and the command's own write to the operator's terminal with) stands
on layout and common/chars, below display/ and cli/, which both use it.
inspect/ stands on common/text and layout. The command in cli/ sits beside
the module, not on it: it uses the public header, layout, common/ and
inspect/, and of the module's own rooms only the facades named in
MAY_ALSO_USE. Tests (the folders below and every *_test file beside its
code), fuzz targets, benches and examples stand above everything.
Every folder that holds sources must have its floor here.
"""
import os
import pathlib
import re
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent
MODULE_BELOW_RUN = {"verify", "fein", "display", "settings", "failure", "recfile",
                    "platform", "layout", "include", "common/chars", "common/terminal"}
# Each room and the rooms it may reach.
MAY_USE = {
    "common/chars": set(),
    "include": set(),
    "layout": {"include", "common/chars"},
    "common/text": {"layout", "include", "common/chars"},
    "common/terminal": {"layout", "include", "common/chars"},
    "platform": {"layout", "include", "common/chars"},
    "recfile": {"platform", "layout", "include", "common/chars"},
    "settings": {"recfile", "platform", "layout", "include", "common/chars"},
    "failure": {"recfile", "platform", "layout", "include", "common/chars"},
    "display": {"failure", "recfile", "platform", "common/terminal", "layout", "include",
                "common/chars"},
    "verify": {"display", "settings", "failure", "recfile", "platform", "layout",
               "include", "common/chars"},
    "fein": {"display", "settings", "failure", "recfile", "platform", "layout",
             "include", "common/chars"},
    "run": MODULE_BELOW_RUN,
    "inspect": {"common/text", "layout", "include", "common/chars"},
    "cli": {"inspect", "common/text", "common/terminal", "layout", "include",
            "common/chars"},
}
# Single files a room may reach although their room is not its to use: the
# facades through which the command reads and writes FTPQDA.CFG, and the
# error value they speak.
MAY_ALSO_USE = {
    "cli": {"settings/settings_file.h", "platform/error.h"},
}
# Folders above every floor, never checked.
ABOVE = {"tests", "fuzz", "bench", "examples"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE = (".h", ".cc", ".c")


def room_of(relative):
    """The room of a path relative to the root: its first folder, or its
    first two under common/."""
    parts = pathlib.PurePosixPath(relative).parts
    if len(parts) == 1:
        return "include" if relative == "vqrvfy.h" else None
    if parts[0] == "common":
        return "/".join(parts[:2])
    return parts[0]


def resolve(root, include):
    """The file an include names, relative to the root, or None where it
    names none of the tree's (a system header)."""
    for candidate in (include, "include/" + include):
        if (root / candidate).is_file():
            return candidate
    return None


def source_files(root):
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = [d for d in dirnames if not d.startswith((".", "build"))]
        for name in filenames:
            if name.endswith(SOURCE):
                yield pathlib.Path(dirpath, name).relative_to(root).as_posix()


def includes_of(root, relative, cache):
    if relative not in cache:
        text = (root / relative).read_text(encoding="utf-8", errors="replace")
        cache[relative] = [f for f in (resolve(root, i) for i in INCLUDE.findall(text)) if f]
    return cache[relative]


def wrong_includes(root=ROOT, may_use=None, may_also_use=None):
    """Each file that reaches a room it may not use, with the chain of
    includes that gets there; and each folder of sources without a floor."""
    may_use = MAY_USE if may_use is None else may_use
    may_also_use = MAY_ALSO_USE if may_also_use is None else may_also_use
    found, cache = [], {}
    for relative in sorted(source_files(root)):
        top = relative.split("/")[0]
        if top in ABOVE or pathlib.PurePosixPath(relative).stem.endswith("_test"):
            continue
        room = room_of(relative)
        if room not in may_use:
            found.append(f"{relative}: the folder {room} has no floor in floors_test.py")
            continue
        allowed = may_use[room] | {room}
        extra = may_also_use.get(room, set())
        # Breadth first through the includes, each file once, noting how it
        # was reached.
        reached = {relative: [relative]}
        queue = [relative]
        while queue:
            current = queue.pop(0)
            for target in includes_of(root, current, cache):
                if target in reached:
                    continue
                chain = reached[current] + [target]
                reached[target] = chain
                if room_of(target) in allowed or target in extra:
                    queue.append(target)
                else:
                    found.append(" -> ".join(chain))
    return found


class Floors(unittest.TestCase):
    def test_no_include_runs_up_or_sideways(self):
        self.assertEqual(wrong_includes(), [])

    def test_every_room_is_seen(self):
        rooms = {room_of(f) for f in source_files(ROOT) if f.split("/")[0] not in ABOVE}
        self.assertEqual(rooms - set(MAY_USE), set())
        self.assertTrue({"cli", "inspect", "common/text", "common/terminal", "common/chars",
                         "run"} <= rooms)

    def test_a_wrong_include_is_seen_however_deep(self):
        # A tree of three rooms: low, mid (on low) and top (on mid only).
        with tempfile.TemporaryDirectory() as d:
            root = pathlib.Path(d)
            files = {
                "low/a.h": "",
                "mid/b.h": '#include "low/a.h"\n',
                "mid/c.h": "#include <string>\n",
                "top/deep/d.cc": '#include "mid/c.h"\n#include "top/e.h"\n',
                "top/e.h": '#include "mid/b.h"\n',
            }
            for name, text in files.items():
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text(text)
            rooms = {"low": set(), "mid": {"low"}, "top": {"mid"}}
            self.assertEqual(
                wrong_includes(root, rooms, {}),
                ["top/deep/d.cc -> top/e.h -> mid/b.h -> low/a.h",
                 "top/e.h -> mid/b.h -> low/a.h"])
            # The file named as an exception is passed, and what it brings
            # is checked in its turn.
            self.assertEqual(wrong_includes(root, rooms, {"top": {"low/a.h"}}), [])
            (root / "other").mkdir()
            (root / "other/f.cc").write_text("")
            self.assertIn("other/f.cc: the folder other has no floor in floors_test.py",
                          wrong_includes(root, rooms, {}))


if __name__ == "__main__":
    sys.exit(unittest.main())
