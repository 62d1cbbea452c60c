"""Cross-checks with mutagen, an independent APEv2 implementation: mutagen
reads the tags that orvane-tags writes, and orvane-tags reads the tags that
mutagen writes.

Arguments: PROGRAM [--wine WINE]. Needs Debian's python3-mutagen.
"""

import json
import os
import sys
import unittest

import mutagen.apev2
from mutagen.apev2 import APEv2, APEBinaryValue, APETextValue

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from song_file import SongFileCase  # noqa: E402
from tags_runner import Tool, id3v1  # noqa: E402

TOOL = None

TEXTS = {
    "Title": "Caf\u00e9 \u00e0 la cr\u00e8me",
    "Artist": "\u041c\u0443\u0437\u044b\u043a\u0430 / \u97f3\u697d",
    "Album": "\u20ac and \u00a3",
    "Comment": "line one\nline two",
    "Year": "1987",
    "Track": "11",
}


class Crosscheck(SongFileCase):
    PREFIX = "orvane_tags_mutagen_"
    AUDIO_BYTES = 6000

    def ours(self, *args):
        status, out, err = TOOL.run(*args)
        self.assertEqual((0, ""), (status, err), args)
        return out

    def show(self):
        return json.loads(self.ours("show", "--json", TOOL.path(self.file)))

    def set(self, *pairs):
        self.ours("set", TOOL.path(self.file), *pairs)

    def assert_audio_kept(self):
        self.assertEqual(self.audio, self.contents()[:len(self.audio)])

    # mutagen reads what we write.

    def test_mutagen_reads_our_text_items(self):
        self.set(*[f"{k}={v}" for k, v in TEXTS.items()])
        self.assert_audio_kept()
        tag = APEv2(self.file)
        self.assertEqual(set(TEXTS), set(tag.keys()))
        for name, value in TEXTS.items():
            self.assertIsInstance(tag[name], APETextValue, name)
            self.assertEqual(value, str(tag[name]), name)

    def test_mutagen_reads_our_tag_made_over_an_id3v1_block(self):
        # ID3v1 text is in the ANSI code page: 1252 under wine, the locale's
        # character set (UTF-8 here) on Linux.
        artist = "Caf\u00e9".encode("cp1252" if TOOL.wine else "utf-8")
        with open(self.file, "ab") as f:
            f.write(id3v1(title=b"Old title", artist=artist, year=b"1999", track=4, genre=17))
        self.set("Title=New title", "Album=Added")
        data = self.contents()
        self.assertEqual(self.audio, data[:len(self.audio)])
        self.assertNotEqual(b"TAG", data[-128:-125], "the block is gone")
        tag = APEv2(self.file)
        # The block's fields came over as UTF-8 items.
        self.assertEqual("New title", str(tag["Title"]))
        self.assertEqual("Caf\u00e9", str(tag["Artist"]))
        self.assertEqual("1999", str(tag["Year"]))
        self.assertEqual("4", str(tag["Track"]))
        self.assertEqual("Rock", str(tag["Genre"]))
        self.assertEqual("Added", str(tag["Album"]))
        self.assertEqual(6, len(tag))

    # We read what mutagen writes.

    def mutagen_tag(self):
        tag = APEv2()
        for name, value in TEXTS.items():
            tag[name] = value
        tag["Cover Art (Front)"] = APEBinaryValue(b"cover.jpg\0\xff\xd8\xff\xe0\x00")
        tag.save(self.file)
        return tag

    def test_we_read_a_mutagen_tag_with_its_header(self):
        self.mutagen_tag()
        data = self.contents()
        tag_bytes = len(data) - len(self.audio)
        self.assertEqual(b"APETAGEX", data[len(self.audio):len(self.audio) + 8], "has a header")
        shown = self.show()
        self.assertEqual(2000, shown["apeVersion"])
        self.assertEqual(tag_bytes, shown["tagBytes"])  # header counted
        items = {item["name"]: item for item in shown["items"]}
        self.assertEqual(set(TEXTS) | {"Cover Art (Front)"}, set(items))
        for name, value in TEXTS.items():
            self.assertEqual(value, items[name]["text"], name)
            self.assertEqual(value.encode("utf-8").hex(), items[name]["hex"], name)
            self.assertEqual(0, items[name]["flags"] & 6, name)
        cover = items["Cover Art (Front)"]
        self.assertNotIn("text", cover)  # binary in a version-2000 tag: raw bytes only
        self.assertEqual(b"cover.jpg\0\xff\xd8\xff\xe0\x00".hex(), cover["hex"])
        self.assertEqual(2, cover["flags"] & 6)

    def test_we_replace_a_mutagen_tag_and_mutagen_reads_the_result(self):
        self.mutagen_tag()
        self.set("Title=Replaced", "Genre=Jazz")
        self.assert_audio_kept()
        data = self.contents()
        self.assertEqual(1, data.count(b"APETAGEX"), "the old header and footer are gone")
        tag = APEv2(self.file)
        self.assertEqual("Replaced", str(tag["Title"]))
        self.assertEqual("Jazz", str(tag["Genre"]))
        self.assertEqual(TEXTS["Artist"], str(tag["Artist"]))
        cover = tag["Cover Art (Front)"]
        self.assertIsInstance(cover, APEBinaryValue)  # its flags came through
        self.assertEqual(b"cover.jpg\0\xff\xd8\xff\xe0\x00", bytes(cover))

    def test_mutagen_tag_followed_by_an_id3v1_block(self):
        tag = APEv2()
        tag["Title"] = "APE title"
        tag["Album"] = "APE album"
        tag.save(self.file)
        with open(self.file, "ab") as f:
            f.write(id3v1(title=b"Block title", track=9, genre=0))
        self.assertEqual("APE album", str(APEv2(self.file)["Album"]))
        # As other readers of such files do, we load the block only.
        shown = self.show()
        self.assertTrue(shown["hasId3v1"])
        self.assertEqual(128, shown["tagBytes"])
        self.assertEqual({"Title": "Block title", "Track": "9", "Genre": "Blues"},
                         {i["name"]: i["text"] for i in shown["items"]})
        # A commit cuts both and writes one tag that mutagen reads.
        self.set("Comment=done")
        self.assert_audio_kept()
        self.assertEqual(1, self.contents().count(b"APETAGEX"))
        self.assertEqual({"Title": "Block title", "Track": "9", "Genre": "Blues",
                          "Comment": "done"}, {k: str(v) for k, v in APEv2(self.file).items()})

    def test_mutagen_tag_written_after_an_id3v1_block(self):
        with open(self.file, "ab") as f:
            f.write(id3v1(title=b"Block title", track=9, genre=0))
        tag = APEv2()
        tag["Title"] = "APE title"
        tag.save(self.file)  # mutagen appends its tag behind the block
        self.assertEqual(self.audio + id3v1(title=b"Block title", track=9, genre=0),
                         self.contents()[:len(self.audio) + 128])
        shown = self.show()
        self.assertFalse(shown["hasId3v1"])
        self.assertEqual({"Title": "APE title"}, {i["name"]: i["text"] for i in shown["items"]})
        # The tag goes in the first pass of the strip, the block in the second.
        self.set("Comment=done")
        self.assert_audio_kept()
        data = self.contents()
        self.assertEqual(-1, data.find(b"TAG", len(self.audio), len(self.audio) + 3))
        self.assertEqual({"Title": "APE title", "Comment": "done"},
                         {k: str(v) for k, v in APEv2(self.file).items()})

    def test_we_strip_what_mutagen_wrote(self):
        self.mutagen_tag()
        self.ours("strip", TOOL.path(self.file))
        self.assertEqual(self.audio, self.contents())
        with self.assertRaises(mutagen.apev2.APENoHeaderError):
            APEv2(self.file)


if __name__ == "__main__":
    TOOL, sys.argv = Tool.from_args(sys.argv)
    unittest.main(verbosity=2)
