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
from mutagen.apev2 import APEv2, APEBinaryValue, APEExtValue, APETextValue
from mutagen.id3 import ID3, TIT2, TPE1, MakeID3v1, ParseID3v1

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from song_file import SongFileCase  # noqa: E402
from tags_runner import Tool, ape_item, ape_tag, id3v1  # noqa: E402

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

    def shown_values(self):
        return {i["name"]: i.get("values") for i in self.show()["items"]}

    def set(self, *pairs):
        # The APE tag alone, which these cases cross-check with mutagen.
        self.ours("set", "--ape", TOOL.path(self.file), *pairs)

    def append(self, data):
        with open(self.file, "ab") as f:
            f.write(data)

    def refused(self, *args, exit_status=1):
        """Runs a command that must fail and change nothing; gives its message."""
        before = self.contents()
        status, out, err = TOOL.run(*args)
        self.assertEqual((exit_status, ""), (status, out), err)
        self.assertEqual(before, self.contents(), "the file is untouched")
        return err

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
        # ID3v1 text out there is Latin-1 / 1252: the ANSI code page under
        # wine, and 1252 on Linux whatever the locale.
        artist = "Caf\u00e9".encode("cp1252")
        with open(self.file, "ab") as f:
            f.write(id3v1(title=b"Old title", artist=artist, year=b"1999", track=4, genre=17))
        self.ours("set", TOOL.path(self.file), "Title=New title", "Album=Added")
        data = self.contents()
        self.assertEqual(self.audio + data[-128:], data, "the block stays a block, alone")
        frames = ParseID3v1(data[-128:])
        self.assertEqual({"TIT2": "New title", "TPE1": "Caf\u00e9", "TALB": "Added",
                          "TDRC": "1999", "TRCK": "4"},
                         {k: str(frames[k]) for k in ("TIT2", "TPE1", "TALB", "TDRC", "TRCK")})
        self.assertEqual(["Rock"], frames["TCON"].genres)
        # Asked for, an APE tag joins the block and takes all its fields.
        self.set("Album=Added", "--ape")
        self.assertEqual(b"TAG", self.contents()[-128:-125])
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
        # The old header and footer are gone; ours are the two left.
        self.assertEqual(2, data.count(b"APETAGEX"), "the old header and footer are gone")
        tag = APEv2(self.file)
        self.assertEqual("Replaced", str(tag["Title"]))
        self.assertEqual("Jazz", str(tag["Genre"]))
        self.assertEqual(TEXTS["Artist"], str(tag["Artist"]))
        cover = tag["Cover Art (Front)"]
        self.assertIsInstance(cover, APEBinaryValue)  # its flags came through
        self.assertEqual(b"cover.jpg\0\xff\xd8\xff\xe0\x00", bytes(cover))

    def test_mutagen_tag_followed_by_an_id3v1_block(self):
        # The usual layout of a tagged file: the block repeats what fits.
        title = "A title longer than the thirty bytes of a block"
        tag = APEv2()
        tag["Title"] = title
        tag["Artist"] = ["Bj\u00f6rk", "Mark Bell"]
        tag["REPLAYGAIN_TRACK_GAIN"] = "-6.50 dB"
        tag["Cover Art (Front)"] = APEBinaryValue(b"cover.jpg\0\xff\xd8\xff\xe0")
        tag.save(self.file)
        ape_bytes = len(self.contents()) - len(self.audio)
        self.append(id3v1(title=title.encode()[:30], artist=b"Bj\xf6rk", year=b"1997",
                          track=9, genre=0))
        shown = self.show()
        self.assertTrue(shown["hasId3v1"])
        self.assertEqual(2000, shown["apeVersion"])
        self.assertEqual(ape_bytes + 128, shown["tagBytes"])
        values = {i["name"]: i.get("values") for i in shown["items"]}
        self.assertEqual([title], values["Title"])  # the APE value wins
        self.assertEqual(["Bj\u00f6rk", "Mark Bell"], values["Artist"])
        self.assertEqual(["1997"], values["Year"])  # only the block had it
        self.assertIsNone(values["Cover Art (Front)"])
        # A commit rewrites both: the APE tag holds everything, the block what fits.
        self.set("Comment=hello")
        self.assert_audio_kept()
        block = ParseID3v1(self.contents()[-128:])
        self.assertEqual((title[:30], "hello"), (str(block["TIT2"]), str(block["COMM"])))
        after = APEv2(self.file)
        self.assertEqual(title, str(after["Title"]))
        self.assertEqual(["Bj\u00f6rk", "Mark Bell"], list(after["Artist"]))
        self.assertEqual("-6.50 dB", str(after["REPLAYGAIN_TRACK_GAIN"]))
        self.assertIsInstance(after["Cover Art (Front)"], APEBinaryValue)
        self.assertEqual(b"cover.jpg\0\xff\xd8\xff\xe0", bytes(after["Cover Art (Front)"]))
        self.assertEqual("hello", str(after["Comment"]))
        self.assertEqual({"Year": "1997", "Track": "9", "Genre": "Blues"},
                         {k: str(after[k]) for k in ("Year", "Track", "Genre")})

    def test_tag_inside_an_ape_value_is_no_id3v1_block(self):
        # A comment of the right length puts "TAG" 128 bytes before the end:
        # 96 bytes of it and the footer follow.
        comment = "Lead TAG" + "c" * 93
        tag = APEv2()
        tag["Comment"] = comment
        tag.save(self.file)
        self.assertEqual(b"TAG", self.contents()[-128:-125])
        shown = self.show()
        self.assertFalse(shown["hasId3v1"])
        self.assertEqual({"Comment": [comment]}, self.shown_values())
        self.set("Title=New")
        self.assert_audio_kept()
        self.assertEqual(2, self.contents().count(b"APETAGEX"))  # one tag: header and footer
        self.assertEqual({"Comment": comment, "Title": "New"},
                         {k: str(v) for k, v in APEv2(self.file).items()})
        # Our own tag with such a comment survives the next set as well.
        with open(self.file, "wb") as f:
            f.write(self.audio)
        self.set("Comment=" + comment)
        self.assertEqual(b"TAG", self.contents()[-128:-125])
        self.set("Album=Next")
        self.assertEqual({"Comment": comment, "Album": "Next"},
                         {k: str(v) for k, v in APEv2(self.file).items()})
        # Header, the two items, footer.
        self.assertEqual(len(self.audio) + 32 + 9 + 7 + 101 + 9 + 5 + 4 + 32, len(self.contents()))

    def test_a_tag_that_does_not_load_whole_is_not_rewritten(self):
        tag = APEv2()
        for i in range(300):
            tag[f"Item{i:03d}"] = f"value {i}"
        tag.save(self.file)
        err = self.refused("set", TOOL.path(self.file), "Comment=hello")
        self.assertIn("only 256 of the 300 items", err)
        self.assertEqual(300, len(APEv2(self.file)))
        self.assertFalse(self.show()["apeLoad"]["complete"])
        # A name that is not ASCII stops every reader, mutagen too; we keep
        # what follows it rather than drop it.
        with open(self.file, "wb") as f:
            f.write(self.audio + ape_tag([ape_item(b"Title", b"T"), ape_item(b"Caf\xc3\xa9", b"x"),
                                          ape_item(b"Album", b"A")]))
        with self.assertRaises(mutagen.apev2.error):
            APEv2(self.file)
        err = self.refused("set", TOOL.path(self.file), "Comment=hello")
        self.assertIn("only 1 of the 3 items", err)

    def test_id3v1_text_is_latin1_both_ways(self):
        # mutagen writes an ID3v2 tag at the start and a Latin-1 block at the end.
        tags = ID3()
        tags.add(TIT2(encoding=3, text="Caf\u00e9"))
        tags.add(TPE1(encoding=3, text="\u00c6r\u00f8"))
        tags.save(self.file, v1=2)
        start = self.contents()[:10]
        shown = self.show()
        self.assertTrue(shown["hasId3v1"])
        self.assertEqual(["Caf\u00e9"], self.shown_values()["Title"])
        self.assertEqual(["\u00c6r\u00f8"], self.shown_values()["Artist"])
        self.assertEqual("2.4.0", shown["id3v2"]["version"])
        title = "Cr\u00e8me br\u00fbl\u00e9e \u20ac"
        self.set("Title=" + title, "--id3v1")
        data = self.contents()
        self.assertEqual(start[:4], data[:4], "the ID3v2 tag keeps its version")
        after = ID3(self.file)
        self.assertEqual(title, str(after["TIT2"]), "the ID3v2 tag is updated too")
        self.assertEqual("\u00c6r\u00f8", str(after["TPE1"]))
        self.assertEqual(title.encode("cp1252").ljust(30, b"\0"), data[-125:-95])
        frames = ParseID3v1(data[-128:])
        self.assertEqual("\u00c6r\u00f8", str(frames["TPE1"]))
        # mutagen reads Latin-1, where 0x80 is a control; in 1252 it is the euro.
        self.assertEqual("Cr\u00e8me br\u00fbl\u00e9e \x80", str(frames["TIT2"]))
        self.assertEqual([title], self.shown_values()["Title"])

    def test_id3v1_text_survives_rewrites(self):
        # Each rewrite used to read the UTF-8 that the store held as ANSI
        # again: C3 A9, then C3 83 C2 A9, and so on.
        self.append(MakeID3v1({"TIT2": TIT2(encoding=3, text="Caf\u00e9"),
                               "TPE1": TPE1(encoding=3, text="\u00c6sir")}))
        block = self.contents()[-128:]
        self.assertEqual(b"Caf\xe9\0", block[3:8], "mutagen writes Latin-1")
        for year in ("2001", "2002"):
            self.set("Year=" + year, "--id3v1")
            self.assertEqual(block[:93], self.contents()[-128:-35], "no byte of the text grows")
        frames = ParseID3v1(self.contents()[-128:])
        self.assertEqual("Caf\u00e9", str(frames["TIT2"]))
        self.assertEqual("\u00c6sir", str(frames["TPE1"]))
        self.assertEqual("2002", str(frames["TDRC"]))

    def test_a_write_that_fails_leaves_the_file_as_it_was(self):
        if TOOL.wine:
            self.skipTest("a file-size limit would bind wine's own files too")
        tag = APEv2()
        tag["Title"] = "Old"
        tag["Artist"] = "Kept"
        tag.save(self.file)
        before = self.contents()
        # Room for 20 bytes more than the file has: the new tag does not fit.
        status, _, err = TOOL.run("set", TOOL.path(self.file), "Comment=" + "c" * 500,
                                  file_size_limit=len(before) + 20)
        self.assertEqual(1, status, err)
        self.assertIn("left as it was", err)
        self.assertEqual(before, self.contents())
        self.assertEqual({"Title": "Old", "Artist": "Kept"},
                         {k: str(v) for k, v in APEv2(self.file).items()})
        self.set("Comment=" + "c" * 500)
        self.assertEqual("c" * 500, str(APEv2(self.file)["Comment"]))

    def test_footers_whose_extent_cannot_be_a_tag_cut_no_audio(self):
        tag = APEv2()
        tag["Title"] = "T"
        tag.save(self.file)
        data = self.contents()
        # The header goes; the footer still says there is one. mutagen would
        # cut the 32 bytes of audio in front as that header; the tag is not
        # whole, so nothing is cut and nothing written behind it.
        with open(self.file, "wb") as f:
            f.write(self.audio + data[len(self.audio) + 32:])
        err = self.refused("strip", TOOL.path(self.file))
        self.assertIn("claims a header that is not there", err)
        self.refused("set", TOOL.path(self.file), "Title=After")
        # A footer of 16 bytes is no tag: it is neither cut nor hidden.
        with open(self.file, "wb") as f:
            f.write(self.audio)
        bogus = ape_tag([], size=16)
        self.append(bogus)
        err = self.refused("strip", TOOL.path(self.file))
        self.assertIn("size or item count no tag can have", err)
        self.refused("set", TOOL.path(self.file), "Title=After")

    def test_no_tag_goes_behind_a_tag_too_large_to_read(self):
        cover = b"\xff\xd8" + bytes(16 * 1024 * 1024)
        tag = APEv2()
        tag["Title"] = "Big"
        tag["Cover Art (Front)"] = APEBinaryValue(b"c.jpg\0" + cover)
        tag.save(self.file)
        err = self.refused("set", TOOL.path(self.file), "Title=New")
        self.assertIn("larger than this tool reads", err)
        self.assertGreater(self.show()["oversizeApeTag"], 16 * 1024 * 1024)
        after = APEv2(self.file)
        self.assertEqual("Big", str(after["Title"]))
        self.assertEqual(b"c.jpg\0" + cover, bytes(after["Cover Art (Front)"]))

    def test_a_lone_header_and_a_whole_file_footer_cost_no_audio(self):
        # What mutagen leaves when its save is stopped after its first write
        # (the header), and a footer whose size claims the whole file. Its
        # delete refuses both; so do strip and set, and the file stays.
        tag = APEv2()
        tag["Title"] = "T" * 100
        tag.save(self.file)
        header = self.contents()[len(self.audio):len(self.audio) + 32]
        self.assertEqual(b"APETAGEX", header[:8])
        # It claims fewer bytes than the audio has: cut as a tag, they were audio.
        self.assertLess(int.from_bytes(header[12:16], "little") + 32, len(self.audio))
        tails = {
            "lone header": header,
            "whole-file footer": ape_tag([], count=1, size=len(self.audio) + 32),
        }
        for why, tail in tails.items():
            with self.subTest(why):
                with open(self.file, "wb") as f:
                    f.write(self.audio + tail)
                # mutagen reads the frames' silent bytes as items and stops at
                # an empty name (KeyError) or at what it cannot parse.
                with self.assertRaises((mutagen.apev2.error, KeyError)):
                    mutagen.apev2.delete(self.file)
                self.assertEqual(self.audio + tail, self.contents())
                for args in (("strip",), ("set", "Title=New"), ("set", "Title=New", "--id3v1")):
                    err = self.refused(args[0], TOOL.path(self.file), *args[1:])
                    self.assertIn("nothing was changed", err)

    def test_ape_tag_in_front_of_lyrics3_and_id3v1(self):
        # As mutagen's own apev2-lyricsv2.mp3 is laid out (the fixture is
        # built here). The APE tag loads, and a rewrite keeps the lyrics
        # between the new APE tag and a block rebuilt from the items.
        tag = APEv2()
        tag["Title"] = "APE title"
        tag["Lyricist"] = "Someone"
        tag.save(self.file)
        lyrics_body = b"LYRICSBEGININD0000210LYR00011hello world"
        lyrics = lyrics_body + b"%06d" % len(lyrics_body) + b"LYRICS200"
        self.append(lyrics + id3v1(title=b"v1 title", artist=b"v1 artist", track=2))
        self.assertEqual("APE title", str(APEv2(self.file)["Title"]))
        shown = self.shown_values()
        self.assertEqual(["APE title"], shown["Title"])
        self.assertEqual(["v1 artist"], shown["Artist"])
        self.set("Title=New")
        data = self.contents()
        self.assertEqual(self.audio, data[:len(self.audio)])
        self.assertEqual(lyrics, data[-128 - len(lyrics):-128], "the lyrics stay in place")
        after = APEv2(self.file)
        self.assertEqual({"Title": "New", "Lyricist": "Someone", "Artist": "v1 artist",
                          "Track": "2"}, {k: str(v) for k, v in after.items()})
        frames = ParseID3v1(data[-128:])
        self.assertEqual("New", str(frames["TIT2"]))
        self.assertEqual("v1 artist", str(frames["TPE1"]))

    def test_reserved_names_are_refused_as_mutagen_refuses_them(self):
        self.set("Title=T")
        for name in ("TAG", "ID3", "OggS", "MP+"):
            with self.subTest(name=name):
                with self.assertRaises(KeyError):
                    APEv2()[name] = "x"
                self.refused("set", TOOL.path(self.file), name + "=x", exit_status=2)
        # Names compare without case: "tag" would be the same item to us.
        self.refused("set", TOOL.path(self.file), "tag=x", exit_status=2)
        self.assertEqual({"Title": "T"}, {k: str(v) for k, v in APEv2(self.file).items()})

    def test_a_locator_shows_its_text(self):
        tag = APEv2()
        tag["Buy"] = APEExtValue("https://example.org/buy")
        tag.save(self.file)
        item = self.show()["items"][0]
        self.assertEqual(("locator", ["https://example.org/buy"]), (item["kind"], item["values"]))
        self.set("Title=T")
        self.assertIsInstance(APEv2(self.file)["Buy"], APEExtValue)

    def test_file_names_beyond_the_basic_plane(self):
        name = os.path.join(self.dir.name, "song\U0001F600.mp3")
        with open(name, "wb") as f:
            f.write(self.audio)
        tag = APEv2()
        tag["Title"] = "Smile"
        tag.save(name)
        # On Windows too, where such a name has no ANSI form: opened by its UTF-16 name.
        status, out, err = TOOL.run("show", "--json", TOOL.path(name))
        self.assertEqual((0, ""), (status, err))
        self.assertEqual(["Smile"], json.loads(out)["items"][0]["values"])
        self.assertEqual((0, "", ""), TOOL.run("set", TOOL.path(name), "Album=Grin"))
        self.assertEqual({"Title": "Smile", "Album": "Grin"},
                         {k: str(v) for k, v in APEv2(name).items()})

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
