"""orvane-tags across the three kinds of tag, on MP3 files that lame made and
tagged, checked with the readers people use: mutagen, eyeD3 (-1 and -2),
ffprobe, and `ffmpeg -v error`, which must decode each file we edited
without a word.

Usage: tag_kinds_peer_test.py ORVANE_TAGS [--wine WINE]. Needs Debian's
python3 with python3-mutagen, lame, eyed3 and ffmpeg. Under wine the Windows
program edits the files, and the same readers check them here.
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest
import wave

import mutagen.apev2
import mutagen.id3
from mutagen.apev2 import APEv2
from mutagen.id3 import ID3, TIT2, MakeID3v1, ParseID3v1

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tags_runner import Tool  # noqa: E402

TOOL = None


def run(cmd):
    return subprocess.run(cmd, capture_output=True, text=True)


def write_wav(path, seconds=1.0, rate=44100):
    frames = int(seconds * rate)
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        # A quiet square wave: something to measure, nothing to clip.
        w.writeframes(b"".join((b"\x00\x10\x00\x10" if (i // 50) % 2 else b"\x00\xf0\x00\xf0")
                               for i in range(frames)))


def ape_items(path):
    try:
        return APEv2(path)
    except mutagen.apev2.APENoHeaderError:
        return None


def id3_tag(path):
    try:
        return ID3(path)
    except mutagen.id3.ID3NoHeaderError:
        return None


def id3v1_frames(path):
    with open(path, "rb") as f:
        data = f.read()
    return ParseID3v1(data[-128:]) if data[-128:-125] == b"TAG" else None


def add_ape(path, items):
    """An APE tag in front of the block, as the field lays them out. mutagen
    puts its APE tag behind a block, so the block is taken off first and
    made again from the ID3v2 tag after."""
    mutagen.id3.delete(path, delete_v1=True, delete_v2=False)
    ape = APEv2()
    for name, value in items.items():
        ape[name] = value
    ape.save(path)
    with open(path, "ab") as f:
        f.write(MakeID3v1(id3_tag(path)))


def eyed3(path, flag):
    return run(["eyeD3", "--no-color", flag, path]).stdout


class TagKinds(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="orvane_tag_kinds_")
        self.wav = os.path.join(self.dir.name, "in.wav")
        write_wav(self.wav)
        self.file = os.path.join(self.dir.name, "song.mp3")

    def tearDown(self):
        self.dir.cleanup()

    def lame(self, *tags, path=None):
        """lame's own tagging: an ID3v2 tag and an ID3v1 block."""
        path = path or self.file
        proc = run(["lame", "--quiet", "--add-id3v2", *tags, self.wav, path])
        self.assertEqual(0, proc.returncode, proc.stderr)
        return path

    def tool(self, *args, status=0):
        """orvane-tags with args; the files of this test named as the program takes them."""
        code, out, err = TOOL.run(*[TOOL.path(a) if a.startswith(self.dir.name) else a for a in args])
        self.assertEqual(status, code, err)
        return out, err

    def assert_decodes_silently(self, path):
        proc = run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"])
        self.assertEqual((0, ""), (proc.returncode, proc.stdout + proc.stderr))

    def shown(self, path):
        out, _ = self.tool("show", "--json", path)
        return json.loads(out)

    def test_set_on_a_lame_file_keeps_both_kinds(self):
        self.lame("--tt", "Old title", "--ta", "Artist", "--tl", "Album", "--ty", "1999",
                  "--tn", "3", "--tg", "Rock")
        _, err = self.tool("set", self.file, "Title=New title", "Comment=hello")
        self.assertEqual("", err)
        self.assertIsNone(ape_items(self.file), "no APE tag appears")
        v1 = id3v1_frames(self.file)
        self.assertIsNotNone(v1, "the block stays")
        self.assertEqual(("New title", "Artist", "hello"),
                         (str(v1["TIT2"]), str(v1["TPE1"]), str(v1["COMM"])))
        v2 = id3_tag(self.file)
        self.assertEqual(("New title", "Artist", "Album", "hello"),
                         (str(v2["TIT2"]), str(v2["TPE1"]), str(v2["TALB"]),
                          str(v2.getall("COMM")[0])))
        for flag in ("-1", "-2"):
            text = eyed3(self.file, flag)
            self.assertIn("New title", text, flag)
            self.assertIn("Artist", text, flag)
        self.assertEqual([], self.shown(self.file)["disagree"])
        self.assert_decodes_silently(self.file)

    def test_an_id3v1_field_is_cut_between_characters_with_a_warning(self):
        self.lame("--tt", "Short")
        title = "Caf\u00e9-" * 8  # 40 characters, each one byte in the block's code page
        _, err = self.tool("set", self.file, "Title=" + title)
        self.assertIn("Title is cut to 30 bytes", err)
        self.assertEqual(title[:30], str(id3v1_frames(self.file)["TIT2"]))
        self.assertEqual(title, str(id3_tag(self.file)["TIT2"]), "ID3v2 holds it whole")
        self.assertIn(title[:30], eyed3(self.file, "-1"))
        # Agreeing as far as the block goes is no disagreement.
        self.assertEqual([], self.shown(self.file)["disagree"])

    def test_show_marks_disagreement_and_sync_mends_it(self):
        self.lame("--tt", "ID3 title", "--ta", "Artist")
        add_ape(self.file, {"Title": "APE title", "Artist": "Artist"})
        shown = self.shown(self.file)
        self.assertEqual([{"property": "TITLE",
                           "values": {"APE": "APE title", "ID3v1": "ID3 title",
                                      "ID3v2": "ID3 title"}}], shown["disagree"])
        self.assertIn({"id": "TIT2", "text": "ID3 title"}, shown["id3v2"]["frames"])
        out, _ = self.tool("show", self.file)
        self.assertIn('disagree: TITLE: APE "APE title", ID3v1 "ID3 title", ID3v2 "ID3 title"',
                      out)

        self.tool("sync", "--to", "id3v2", self.file)
        self.assertEqual("APE title", str(id3_tag(self.file)["TIT2"]))
        self.assertEqual(["TITLE"], [d["property"] for d in self.shown(self.file)["disagree"]],
                         "the block is not the ID3v2 tag: it still says otherwise")

        tag = id3_tag(self.file)
        tag.add(TIT2(encoding=1, text=["One", "Two"]))
        tag.save(self.file, v1=1, v2_version=4)
        self.tool("sync", "--to", "ape", self.file)
        self.assertEqual(["One", "Two"], list(ape_items(self.file)["Title"]))
        self.assertEqual("One", str(id3v1_frames(self.file)["TIT2"]), "the block follows")
        self.assert_decodes_silently(self.file)

    def test_sync_keeps_what_lame_wrote_whole(self):
        """lame cuts its ID3v1 block's fields to 30 bytes and its track to one
        byte; sync must not copy them over the long values and the total."""
        title = "A Very Long Song Title That Exceeds Thirty Characters"
        artist = "An Artist Whose Name Is Longer Than Thirty"
        self.lame("--tt", title, "--ta", artist, "--tn", "5/9", "--ty", "2019")
        self.assertEqual(title[:30], str(id3v1_frames(self.file)["TIT2"]))
        for direction in ("id3v2", "ape", "id3v2"):
            with self.subTest(direction):
                self.tool("sync", "--to", direction, self.file)
                v2 = id3_tag(self.file)
                self.assertEqual((title, artist, "5/9"),
                                 (str(v2["TIT2"]), str(v2["TPE1"]), str(v2["TRCK"])))
                self.assertIn(title, eyed3(self.file, "-2"))
        ape = ape_items(self.file)
        self.assertEqual((title, artist, "5/9"),
                         (str(ape["Title"]), str(ape["Artist"]), str(ape["Track"])))
        self.assertEqual(title[:30], str(id3v1_frames(self.file)["TIT2"]), "the block holds what fits")
        self.assertEqual([], self.shown(self.file)["disagree"])
        self.assert_decodes_silently(self.file)

    def test_strip_takes_the_kinds_named(self):
        self.lame("--tt", "Title", "--ta", "Artist")
        add_ape(self.file, {"Title": "Title"})
        with open(self.file, "rb") as f:
            data = f.read()
        # The audio alone: behind the ID3v2 tag (its size synchsafe), in front
        # of the APE tag (header, items, footer) and the block.
        v2_bytes = 10 + sum(b << (7 * (3 - i)) for i, b in enumerate(data[6:10]))
        footer = data[-160:-128]
        self.assertEqual(b"APETAGEX", footer[:8])
        ape_bytes = int.from_bytes(footer[12:16], "little") + 32
        audio = data[v2_bytes:len(data) - 128 - ape_bytes]
        with open(self.file, "rb") as f:
            block = f.read()[-128:]
        out, _ = self.tool("strip", "--ape", self.file)
        self.assertEqual(TOOL.path(self.file) + ": removed APE tag\n", out)
        self.assertIsNone(ape_items(self.file))
        with open(self.file, "rb") as f:
            self.assertEqual(block, f.read()[-128:], "the block stays byte for byte")
        self.assertIsNotNone(id3_tag(self.file))

        out, _ = self.tool("strip", "--id3v2", self.file)
        self.assertEqual(TOOL.path(self.file) + ": removed ID3v2 tag\n", out)
        with open(self.file, "rb") as f:
            self.assertNotEqual(b"ID3", f.read(3))
        self.assertEqual("Title", str(id3v1_frames(self.file)["TIT2"]))

        second = self.lame("--tt", "Other", path=os.path.join(self.dir.name, "second.mp3"))
        out, _ = self.tool("strip", self.file, second)
        self.assertEqual(TOOL.path(self.file) + ": removed ID3v1 block\n" +
                         TOOL.path(second) + ": removed ID3v1 block, ID3v2 tag\n", out)
        with open(self.file, "rb") as f:
            self.assertEqual(audio, f.read(), "the audio alone is left")
        out, _ = self.tool("strip", self.file)
        self.assertEqual(TOOL.path(self.file) + ": no tags to remove\n", out)
        self.assert_decodes_silently(second)

    def test_gain_writes_txxx_as_well_as_ape(self):
        self.lame("--tt", "Title")
        self.tool("gain", self.file)
        ape = ape_items(self.file)
        v2 = id3_tag(self.file)
        for name in ("REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK"):
            self.assertEqual(str(ape[name]), str(v2["TXXX:" + name]), name)
        probe = run(["ffprobe", "-v", "error", "-show_format", "-of", "json", self.file])
        tags = {k.lower(): v for k, v in json.loads(probe.stdout)["format"]["tags"].items()}
        self.assertEqual(str(ape["REPLAYGAIN_TRACK_GAIN"]), tags["replaygain_track_gain"])
        self.assertEqual("Title", tags["title"])
        self.assert_decodes_silently(self.file)

    def test_gain_keeps_an_id3v1_block(self):
        # An ID3v1-only file: the gain goes into a new APE tag in front of
        # the block, which stays as it was (it has no gain fields). The
        # block was once deleted, its fields moved into the APE tag.
        proc = run(["lame", "--quiet", "--id3v1-only", "--tt", "Block title", "--ta", "Block artist",
                    self.wav, self.file])
        self.assertEqual(0, proc.returncode, proc.stderr)
        with open(self.file, "rb") as f:
            block = f.read()[-128:]
        self.tool("gain", self.file)
        v1 = id3v1_frames(self.file)
        self.assertIsNotNone(v1, "the ID3v1 block was deleted")
        self.assertEqual(("Block title", "Block artist"), (str(v1["TIT2"]), str(v1["TPE1"])))
        with open(self.file, "rb") as f:
            self.assertEqual(block, f.read()[-128:], "the block changed")
        self.assertIn("REPLAYGAIN_TRACK_GAIN", ape_items(self.file))

    def test_files_that_are_not_mp3_are_refused_and_stay_whole(self):
        """A glob such as album/* names covers and lossless files too: each is
        refused with its kind named, left byte for byte, and its own tools
        still read it; the MP3 among them is tagged, and the status says one
        was refused."""
        self.lame("--tt", "Old")
        made = {}
        flac = os.path.join(self.dir.name, "x.flac")
        proc = run(["flac", "--silent", "-o", flac, self.wav])
        self.assertEqual(0, proc.returncode, proc.stderr)
        made["FLAC"] = flac
        made["WAV"] = self.wav
        for ext, kind, codec in (("aiff", "AIFF", []), ("ogg", "Ogg", ["-c:a", "flac"]),
                                 ("m4a", "MP4", ["-c:a", "aac"])):
            path = os.path.join(self.dir.name, "x." + ext)
            proc = run(["ffmpeg", "-nostdin", "-v", "error", "-i", self.wav, *codec, path])
            self.assertEqual(0, proc.returncode, proc.stderr)
            made[kind] = path
        commands = (["set", "Title=y"], ["set", "--id3v2", "Title=y"], ["strip"],
                    ["sync", "--to", "id3v2"], ["sync", "--to", "ape"], ["gain"])
        for kind, path in made.items():
            with open(path, "rb") as f:
                before = f.read()
            for command in commands:
                with self.subTest(kind=kind, command=command):
                    files = [path, self.file]
                    args = ([command[0], *files, *command[1:]] if command[0] == "set"
                            else [*command, *files])
                    _, err = self.tool(*args, status=1)
                    self.assertIn("it is a" + ("n " if kind[0] in "AMO" else " ") + kind, err)
                    self.assertIn("nothing was changed", err)
                    with open(path, "rb") as f:
                        self.assertEqual(before, f.read())
                    if command[0] == "set":
                        self.assertEqual("y", str(id3_tag(self.file)["TIT2"]),
                                         "the MP3 named after it is done")
                        self.tool("set", self.file, "Title=")
            out, _ = self.tool("show", path)
            self.assertIn(kind + " file, not an MP3", out)
        self.assertIn("REPLAYGAIN_TRACK_GAIN", ape_items(self.file), "gain did the MP3")
        proc = run(["flac", "-t", "--silent", made["FLAC"]])
        self.assertEqual(0, proc.returncode, proc.stderr)
        proc = run(["flac", "--silent", "-f", "-o", os.path.join(self.dir.name, "again.flac"),
                    made["WAV"]])
        self.assertEqual(0, proc.returncode, "the WAV is still a WAV: " + proc.stderr)
        for path in (made["AIFF"], made["Ogg"], made["MP4"]):
            self.assert_decodes_silently(path)
        self.assert_decodes_silently(self.file)

    def test_set_on_an_untagged_file_is_seen_by_every_reader(self):
        self.lame()
        mutagen.id3.delete(self.file, delete_v1=True, delete_v2=True)
        self.tool("set", self.file, "Title=Seen", "Artist=Everywhere")
        self.assertIn("Seen", eyed3(self.file, "-2"))
        self.assertEqual(("Seen", "Everywhere"),
                         (str(id3_tag(self.file)["TIT2"]), str(ape_items(self.file)["Artist"])))
        self.assertEqual(3, id3_tag(self.file).version[1], "ID3v2.3, as orvane-encode writes")
        probe = run(["ffprobe", "-v", "error", "-show_format", "-of", "json", self.file])
        self.assertEqual("Seen", json.loads(probe.stdout)["format"]["tags"]["title"])
        out, _ = self.tool("show", self.file)
        self.assertNotIn("no ID3v2 tag", out)
        self.assert_decodes_silently(self.file)

    def test_a_value_too_long_for_the_id3v1_block_brings_the_default_kinds(self):
        comment = "A comment of thirty characters"
        proc = run(["lame", "--quiet", "--id3v1-only", "--tt", "Short", "--tc", comment, self.wav,
                    self.file])
        self.assertEqual(0, proc.returncode, proc.stderr)

        def block_and_start():
            with open(self.file, "rb") as f:
                data = f.read()
            return data[-128:], data[:3]
        block, start = block_and_start()
        self.assertEqual((comment.encode(), b"ID3" != start), (block[97:127], True), "lame's ID3v1.0")
        title = "A title of forty characters, which is ok"
        self.tool("set", self.file, "Artist=A")
        block, start = block_and_start()
        self.assertEqual(comment.encode(), block[97:127], "an unrelated set keeps the 30-character comment")
        self.assertEqual("A", str(id3v1_frames(self.file)["TPE1"]))
        self.assertIn(comment, eyed3(self.file, "-1"))
        self.assertNotEqual(b"ID3", start, "what fits stays a block")
        self.assertIsNone(ape_items(self.file))
        _, err = self.tool("set", self.file, "Title=" + title)
        self.assertIn("cannot hold Title in full", err)
        self.assertEqual(title[:30], str(id3v1_frames(self.file)["TIT2"]), "the block holds what fits")
        self.assertEqual(title, str(id3_tag(self.file)["TIT2"]))
        self.assertEqual(title, str(ape_items(self.file)["Title"]))
        self.assertEqual("A comment of thirty characters", str(id3_tag(self.file).getall("COMM")[0]))
        self.assertIn(title, eyed3(self.file, "-2"))
        self.assert_decodes_silently(self.file)

    def test_show_says_when_id3_only_players_see_nothing(self):
        self.lame()
        mutagen.id3.delete(self.file, delete_v1=True, delete_v2=True)
        self.tool("set", "--tags", "ape", self.file, "Title=Only APE")
        out, _ = self.tool("show", self.file)
        self.assertIn("no ID3v2 tag: players that read only ID3v2", out)
        self.tool("set", "--id3v2", self.file, "Artist=Someone")
        self.assertEqual("Someone", str(id3_tag(self.file)["TPE1"]))
        self.assertEqual("Someone", str(ape_items(self.file)["Artist"]))
        out, _ = self.tool("show", self.file, self.file)
        self.assertEqual(2, out.count(TOOL.path(self.file) + ":\n"), "each file is named")
        self.assertNotIn("no ID3v2 tag", out)


if __name__ == "__main__":
    TOOL, rest = Tool.from_args(sys.argv)
    unittest.main(argv=rest, verbosity=2)
