"""The licence terms in one wording everywhere: the LICENSE file, the licence
paragraph of doc/copyright (which the Debian package installs) and the line
that both programs' --version ends with.

usage: licence_texts_agree.py SOURCE_DIR [PROGRAM...]
"""
import re
import subprocess
import sys
import unittest

SOURCE = None
PROGRAMS = []


def read(name):
    with open(SOURCE + "/" + name, encoding="utf-8") as f:
        return f.read()


def copyright_paragraphs():
    """doc/copyright as Debian's machine-readable format has it: paragraphs of
    fields, continuation lines indented, " ." an empty line."""
    paragraphs = []
    for block in re.split(r"\n\s*\n", read("doc/copyright").strip()):
        fields = {}
        name = None
        for line in block.split("\n"):
            if line.startswith((" ", "\t")):
                fields[name].append("" if line.strip() == "." else line[1:])
            else:
                name, _, value = line.partition(":")
                fields[name] = [value.strip()]
        paragraphs.append(fields)
    return paragraphs


class LicenceTexts(unittest.TestCase):
    def test_license_file_is_mit_for_the_orvane_developers(self):
        text = read("LICENSE")
        self.assertTrue(text.startswith("MIT License\n\nCopyright (c) 2026 The Orvane developers\n"), text[:80])
        self.assertIn("Permission is hereby granted, free of charge", text)

    def test_copyright_file_gives_every_file_the_license_files_terms(self):
        paragraphs = copyright_paragraphs()
        self.assertTrue(paragraphs[0]["Format"][0].startswith("https://www.debian.org/doc/packaging-manuals/"
                                                              "copyright-format/1.0"))
        files = [p for p in paragraphs if "Files" in p]
        self.assertEqual(["*"], [p["Files"][0] for p in files])
        self.assertEqual(["2026 The Orvane developers"], files[0]["Copyright"])
        name = files[0]["License"][0]
        standalone = [p for p in paragraphs if "Files" not in p and p.get("License", [""])[0] == name]
        self.assertEqual(1, len(standalone), "no stand-alone License: %s paragraph" % name)
        body = standalone[0]["License"][1:]
        # The paragraph starts with a line of its own, then LICENSE's text from its copyright line.
        start = body.index("Copyright (c) 2026 The Orvane developers")
        license_lines = read("LICENSE").rstrip("\n").split("\n")
        self.assertEqual(license_lines[license_lines.index(body[start]):], body[start:])

    def test_programs_name_the_mit_licence(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                out = subprocess.run([program, "--version"], capture_output=True, text=True, timeout=60).stdout
                last = out.rstrip("\n").split("\n")[-1]
                self.assertRegex(last, r"^Copyright \(c\) 2026 The Orvane developers; MIT licence")


if __name__ == "__main__":
    SOURCE = sys.argv[1]
    PROGRAMS = sys.argv[2:]
    del sys.argv[1:]
    unittest.main(verbosity=2)
