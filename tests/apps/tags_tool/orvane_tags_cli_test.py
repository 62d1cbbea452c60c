"""The orvane-tags program as a user runs it: exit statuses, the one line on
standard error, the JSON output, and UTF-8 arguments.

Arguments: PROGRAM [--wine WINE]
"""

import json
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from song_file import SongFileCase  # noqa: E402
from tags_runner import Tool, give_to_unprivileged, id3v1  # noqa: E402

TOOL = None


class OrvaneTagsCli(SongFileCase):
    PREFIX = "orvane_tags_cli_"
    AUDIO_BYTES = 4000

    def show(self):
        status, out, err = TOOL.run("show", "--json", TOOL.path(self.file))
        self.assertEqual((0, ""), (status, err))
        return json.loads(out)

    def test_version(self):
        status, out, err = TOOL.run("--version")
        self.assertEqual((0, ""), (status, err))
        self.assertRegex(out.replace("\r\n", "\n"),
                         r"^orvane-tags \d+\.\d+\.\d+\nCopyright \(c\) 2026 The Orvane developers; MIT licence[^\n]*\n$")
        # Only as the command: an option of a command it is not.
        status, out, err = TOOL.run("show", "--version")
        self.assertEqual(2, status, err)

    def assert_one_error_line(self, err):
        self.assertTrue(err.startswith("orvane-tags: "), err)
        self.assertTrue(err.endswith("\n"), err)
        self.assertEqual(1, err.count("\n"), err)

    def test_set_show_strip(self):
        values = {
            "Title": "Gr\u00fc\u00dfe aus K\u00f6ln",
            "Artist": "\u65e5\u672c\u8a9e \u20ac",
            "Comment": "two\nlines \"quoted\" \\ back\tslash",
            "Track": "7",
        }
        status, out, err = TOOL.run("set", "--ape", TOOL.path(self.file),
                                    *[f"{k}={v}" for k, v in values.items()])
        self.assertEqual((0, "", ""), (status, out, err))
        self.assertEqual(self.audio, self.contents()[:len(self.audio)])
        shown = self.show()
        self.assertEqual(2000, shown["apeVersion"])
        self.assertFalse(shown["hasId3v1"])
        self.assertEqual(len(self.contents()) - len(self.audio), shown["tagBytes"])
        items = {item["name"]: item for item in shown["items"]}
        self.assertEqual(set(values), set(items))
        for name, value in values.items():
            raw = value.encode("utf-8")
            self.assertEqual(value, items[name]["text"])
            self.assertEqual(raw.hex(), items[name]["hex"])
            self.assertEqual(len(raw), items[name]["size"])
            self.assertEqual(0, items[name]["flags"])
        # Items are written by encoded size: the slots come back in that order.
        sizes = [len(i["name"]) + i["size"] for i in shown["items"]]
        self.assertEqual(sorted(sizes), sizes)

        status, out, err = TOOL.run("show", TOOL.path(self.file))
        self.assertEqual(0, status)
        self.assertIn("APE tag version 2000", out)
        self.assertIn("\"Title\" = \"Gr\u00fc\u00dfe aus K\u00f6ln\"", out)

        self.assertEqual((0, TOOL.path(self.file) + ": removed APE tag\n", ""),
                         TOOL.run("strip", TOOL.path(self.file)))
        self.assertEqual(self.audio, self.contents())

    def test_characters_beyond_the_basic_plane_are_shown_as_themselves(self):
        # Each row: the value set, and why. The letter after the character
        # must stay too: a decoder that takes three bytes a step lost it.
        rows = [
            ("A\U0001F3B5B", "a four-byte character between two letters"),
            ("smile \U0001F600", "one at the end"),
            ("\U0001F3B5\U0001F600\U0010FFFF", "three in a row, the last character there is"),
        ]
        for value, why in rows:
            with self.subTest(why=why):
                status, _, err = TOOL.run("set", TOOL.path(self.file), "Title=" + value)
                self.assertEqual((0, ""), (status, err))
                item = self.show()["items"][0]
                self.assertEqual(value.encode("utf-8").hex(), item["hex"])
                self.assertEqual(value, item["text"])
                self.assertEqual([value], item["values"])
                status, out, err = TOOL.run("show", TOOL.path(self.file))
                self.assertEqual((0, ""), (status, err))
                self.assertIn('"Title" = "%s"\n' % value, out)

    def test_names_with_any_character_and_of_any_length(self):
        # Each row: the folders below the test's own, the file's name, and why.
        deep = os.path.join(*["d" * 50] * 5)
        rows = [
            ("\U0001F3B5 folder", "\U0001F3B5 song.mp3", "a character beyond U+FFFF in folder and name"),
            (deep, "f" * 40 + ".mp3", "a path of over 300 characters through nested folders"),
            (os.path.join(deep, "\U0001F3B5"), "A\U0001F3B5B" + "f" * 40 + ".mp3", "both"),
        ]
        for folders, leaf, why in rows:
            with self.subTest(why=why):
                folder = os.path.join(self.dir.name, folders)
                os.makedirs(folder, exist_ok=True)
                path = os.path.join(folder, leaf)
                with open(path, "wb") as f:
                    f.write(self.audio)
                self.assertGreater(len(TOOL.path(path)), 300 if "d" * 50 in folders else 0)
                status, _, err = TOOL.run("set", "--ape", TOOL.path(path), "Title=x \U0001F600")
                if TOOL.wine and len(TOOL.path(path)) >= 260:
                    # Windows names without the long-path prefix are of fewer
                    # than 260 characters: such a name is refused, and said why.
                    self.assertEqual(1, status, err)
                    self.assertIn("cannot open", err)
                    continue
                self.assertEqual((0, ""), (status, err))
                with open(path, "rb") as f:
                    data = f.read()
                self.assertEqual(self.audio, data[:len(self.audio)])
                status, out, err = TOOL.run("show", "--json", TOOL.path(path))
                self.assertEqual((0, ""), (status, err))
                self.assertEqual(["x \U0001F600"], json.loads(out)["items"][0]["values"])
                self.assertEqual((0, TOOL.path(path) + ": removed APE tag\n", ""),
                                 TOOL.run("strip", TOOL.path(path)))
                with open(path, "rb") as f:
                    self.assertEqual(self.audio, f.read())

    def test_a_name_that_is_no_utf8_names_that_file_and_no_other(self):
        if TOOL.wine:
            self.skipTest("Windows names are UTF-16: no undecodable bytes reach the program")
        # A Latin-1 name: its byte E9 is no UTF-8, and must reach the system
        # as it came, not as a '?' or a replacement character.
        latin1 = os.path.join(os.fsencode(self.dir.name), b"caf\xe9.mp3")
        lookalike = os.path.join(self.dir.name, "caf?.mp3")
        for name in (latin1, lookalike):
            with open(name, "wb") as f:
                f.write(self.audio)
        self.assertEqual((0, "", ""), TOOL.run("set", "--ape", latin1, "Title=x"))
        with open(latin1, "rb") as f:
            data = f.read()
        self.assertEqual(self.audio, data[:len(self.audio)])
        self.assertEqual(b"APETAGEX", data[-32:-24])
        with open(lookalike, "rb") as f:
            self.assertEqual(self.audio, f.read())
        status, out, err = TOOL.run("show", "--json", latin1)
        self.assertEqual((0, ""), (status, err))
        self.assertEqual(["x"], json.loads(out)["items"][0]["values"])

    def test_empty_value_removes(self):
        with open(self.file, "ab") as f:
            f.write(id3v1(title=b"Old", artist=b"Artist", track=3, genre=17))
        status, _, err = TOOL.run("set", TOOL.path(self.file), "Title=", "Year=2001")
        self.assertEqual((0, ""), (status, err))
        names = [i["name"] for i in self.show()["items"]]
        self.assertNotIn("Title", names)
        self.assertIn("Artist", names)
        self.assertIn("Year", names)
        # The block stays a block: no APE tag takes its place.
        self.assertTrue(self.show()["hasId3v1"])
        self.assertEqual(-1, self.show()["apeVersion"])

    def test_id3v1_mode(self):
        status, _, err = TOOL.run("set", TOOL.path(self.file), "Title=Song", "Track=12",
                                  "Genre=Jazz", "--id3v1")
        self.assertEqual((0, ""), (status, err))
        expected = self.audio + id3v1(title=b"Song", track=12, genre=8)
        self.assertEqual(expected, self.contents())
        shown = self.show()
        self.assertTrue(shown["hasId3v1"])
        self.assertEqual(128, shown["tagBytes"])

    def test_missing_file(self):
        missing = os.path.join(self.dir.name, "missing.mp3")
        for args in (["show", TOOL.path(missing)], ["show", "--json", TOOL.path(missing)],
                     ["set", TOOL.path(missing), "Title=x"], ["strip", TOOL.path(missing)]):
            status, out, err = TOOL.run(*args)
            self.assertEqual(1, status, args)
            self.assertEqual("", out)
            self.assert_one_error_line(err)
            self.assertIn("cannot open", err)
        self.assertFalse(os.path.exists(missing))

    def test_read_only_file(self):
        # The file belongs to whoever runs the program: only its mode stops the write.
        give_to_unprivileged(self.file)
        os.chmod(self.file, 0o444)
        status, _, err = TOOL.run("set", TOOL.path(self.file), "Title=x", unprivileged=True)
        self.assertEqual(1, status, err)
        self.assert_one_error_line(err)
        # The program's own refusal, not a failure to start it.
        self.assertIn("can only be opened for reading", err)
        self.assertEqual(self.audio, self.contents())

    def test_a_tail_that_is_no_whole_tag_is_refused_and_kept(self):
        # A lone APE header (a tag write stopped after it) and a footer whose
        # size claims the whole file: cutting either took audio.
        header = b"APETAGEX" + struct.pack("<iiiI", 2000, 1032, 1, 0xA0000000) + bytes(8)
        footer = b"APETAGEX" + struct.pack("<iiiI", 2000, self.AUDIO_BYTES + 32, 1,
                                           0x40000000) + bytes(8)
        for tail, why in ((header, "a lone header"), (footer, "a footer claiming the whole file")):
            with self.subTest(why=why):
                with open(self.file, "wb") as f:
                    f.write(self.audio + tail)
                for args in (["strip"], ["set", "Title=x"], ["set", "Title=x", "--id3v1"]):
                    status, out, err = TOOL.run(args[0], TOOL.path(self.file), *args[1:])
                    self.assertEqual((1, ""), (status, out), args)
                    self.assert_one_error_line(err)
                    self.assertIn("nothing was changed", err)
                    self.assertEqual(self.audio + tail, self.contents(), args)

    def test_bad_usage(self):
        rows = [
            ([], "no command"),
            (["show"], "show without a file"),
            (["set", TOOL.path(self.file)], "set: nothing to set"),
            (["set", TOOL.path(self.file), "Title"], "set: no '='"),
            (["set", TOOL.path(self.file), "Tit\u00e9=x"], "set: a name not ASCII"),
            (["strip"], "strip without a file"),
            (["bogus"], "an unknown command"),
        ]
        for args, why in rows:
            with self.subTest(why=why):
                status, out, err = TOOL.run(*args)
                self.assertEqual(2, status, args)
                self.assertEqual("", out)
                self.assert_one_error_line(err)
                self.assertIn("usage:", err)
        self.assertEqual(self.audio, self.contents())


if __name__ == "__main__":
    TOOL, sys.argv = Tool.from_args(sys.argv)
    try:
        unittest.main(verbosity=2)
    finally:
        Tool.cleanup()
