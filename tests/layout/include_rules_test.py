#!/usr/bin/env python3
"""The source tree's include rules: nothing includes a folder above its own,
apps/encode and apps/tags_tool know nothing of each other, and no two files
under apps/ include each other. Run from the top of a checkout (ctest does)."""
import os
import re
import sys
import unittest

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# What each production folder may include besides itself (system headers
# aside): the folders below it, never one above.
ALLOWED = {
    "platform": set(),
    "lame_enc": set(),
    "tags": {"platform"},
    "id3v2": {"platform", "tags"},
    "win32compat": {"platform"},
    "audio": {"platform", "tags"},
    "plugin": {"platform", "tags", "lame_enc", "win32compat"},
    "apps": {"platform", "tags", "id3v2", "audio", "plugin", "win32compat"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources(folder):
    for root, _, names in os.walk(os.path.join(TOP, folder)):
        for name in names:
            if name.endswith((".h", ".cpp", ".c")):
                path = os.path.join(root, name)
                with open(path, encoding="utf-8") as source:
                    yield os.path.relpath(path, TOP), source.read()


def includes(text):
    return [name for name in INCLUDE.findall(text) if "/" in name]


class IncludeRules(unittest.TestCase):
    def test_nothing_includes_a_folder_above_its_own(self):
        broken = []
        for folder, allowed in ALLOWED.items():
            for path, text in sources(folder):
                for name in includes(text):
                    top = name.split("/")[0]
                    if top != folder and top in ALLOWED and top not in allowed:
                        broken.append(f"{path} includes {name}")
        self.assertEqual(broken, [])

    def test_the_two_programs_know_nothing_of_each_other(self):
        broken = []
        for program, other in (("encode", "tags_tool"), ("tags_tool", "encode")):
            for path, text in sources(f"apps/{program}"):
                broken += [f"{path} includes {name}" for name in includes(text)
                           if name.startswith(f"apps/{other}/")]
        self.assertEqual(broken, [])

    def test_no_two_files_under_apps_include_each_other(self):
        # A header and its source are one file here.
        stem = lambda path: os.path.splitext(path)[0]
        edges = set()
        for path, text in sources("apps"):
            for name in includes(text):
                if name.startswith("apps/") and stem(name) != stem(path):
                    edges.add((stem(path), stem(name)))
        mutual = sorted({tuple(sorted(edge)) for edge in edges if edge[::-1] in edges})
        self.assertEqual(mutual, [])


if __name__ == "__main__":
    unittest.main()
