"""Pictures moved out of the APE tag at the end of an MP3 into its ID3v2 tag
(set --move-binary-to-id3v2, and sync --to id3v2), as older runs of
orvane-encode left a cover there. Binary data at the end is read as audio by
players built on FFmpeg, so each case first sees ffprobe and ffmpeg misread
the file, then checks with the peers that the mended file decodes to exactly
the audio of the file without tags, that mutagen finds the picture in an APIC
frame byte for byte, that the APE text items stay, and that the MPEG frames
are the same bytes as before.

Usage: ape_binary_move_test.py ORVANE_TAGS [--wine WINE]. Needs Debian's
python3 with python3-mutagen, lame, mpg123 and ffmpeg.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

import mutagen.id3
from mutagen.apev2 import APEv2, APEValue, BINARY, APENoHeaderError
from mutagen.id3 import ID3, APIC

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tags_runner import Tool, id3v2_bytes  # noqa: E402

TOOL = None
SECONDS = 25


def run(cmd):
    return subprocess.run(cmd, capture_output=True)


def write_wav(path):
    rate = 44100
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        # A quiet square wave: it encodes small and decodes the same each time.
        w.writeframes(b"".join((b"\x00\x10\x00\x10" if (i // 50) % 2 else b"\x00\xf0\x00\xf0")
                               for i in range(SECONDS * rate)))


def picture(path, size, ext):
    """A real picture of noise, which compresses badly: a large cover."""
    out = os.path.join(os.path.dirname(path), f"{os.path.basename(path)}.{ext}")
    colour = "lum='random(1)*255':cb=128:cr=128" if ext == "jpg" else "r='random(1)*255':g=X:b=Y"
    proc = run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                f"nullsrc=s={size}x{size},geq={colour}", "-frames:v", "1", "-q:v", "2", out])
    assert proc.returncode == 0, proc.stderr
    with open(out, "rb") as f:
        return f.read()


def audio_of(data):
    """The bytes between the ID3v2 tag and the end tags: the MPEG frames."""
    end = len(data)
    if data[end - 128:end - 125] == b"TAG":
        end -= 128
    if data[end - 32:end - 24] == b"APETAGEX":
        size, _, flags = struct.unpack("<iiI", data[end - 20:end - 8])
        end -= size + (32 if flags & 0x80000000 else 0)
    return data[id3v2_bytes(data):end]


def decoded(path):
    """ffmpeg's PCM of the file, and what ffprobe warns about it."""
    pcm = run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a", "-f", "s16le", "-"])
    probe = run(["ffprobe", "-v", "warning", path])
    return pcm.stdout, probe.stderr.decode("utf-8", "replace")


def mpg123_warnings(path):
    return run(["mpg123", "-t", path]).stderr.decode("utf-8", "replace")


def ape(path):
    try:
        return APEv2(path)
    except APENoHeaderError:
        return None


class MoveBinaryToId3v2(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.shared = tempfile.TemporaryDirectory(prefix="orvane_ape_binary_")
        wav = os.path.join(cls.shared.name, "in.wav")
        write_wav(wav)
        cls.clean = os.path.join(cls.shared.name, "clean.mp3")
        proc = run(["lame", "--quiet", "-b", "128", wav, cls.clean])
        assert proc.returncode == 0, proc.stderr
        cls.clean_pcm, _ = decoded(cls.clean)
        cls.jpeg = picture(os.path.join(cls.shared.name, "front"), 740, "jpg")
        cls.png = picture(os.path.join(cls.shared.name, "back"), 120, "png")

    @classmethod
    def tearDownClass(cls):
        cls.shared.cleanup()

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="orvane_ape_binary_")
        self.file = os.path.join(self.dir.name, "song.mp3")
        shutil.copy(self.clean, self.file)

    def tearDown(self):
        self.dir.cleanup()

    def contents(self):
        with open(self.file, "rb") as f:
            return f.read()

    def add_ape(self, binary):
        """An APE tag of two text items and the binary items given, as an
        older orvane-encode run wrote a cover: file name, zero byte, bytes."""
        tag = APEv2()
        tag["Title"] = "Song"
        tag["Artist"] = "Band"
        for name, value in binary.items():
            tag[name] = APEValue(value, BINARY)
        tag.save(self.file)

    def tool(self, *args):
        code, out, err = TOOL.run(*[TOOL.path(a) if a.startswith(self.dir.name) else a for a in args])
        self.assertEqual(0, code, err)
        return out, err

    def assert_misread(self):
        """The file as players built on FFmpeg meet it: the test can fail."""
        pcm, warnings = decoded(self.file)
        self.assertIn("invalid concatenated file", warnings)
        self.assertGreater(len(pcm), len(self.clean_pcm), "ffmpeg decodes the cover as audio")

    def assert_mended(self, audio_before, text=None):
        pcm, warnings = decoded(self.file)
        self.assertNotIn("invalid concatenated", warnings)
        self.assertEqual(len(self.clean_pcm) // 4, len(pcm) // 4, "samples ffmpeg decodes")
        self.assertTrue(pcm == self.clean_pcm, "ffmpeg decodes the audio of the file without tags")
        self.assertNotIn("Xing stream size off", mpg123_warnings(self.file))
        self.assertTrue(audio_of(self.contents()) == audio_before, "the MPEG frames are unchanged")
        items = ape(self.file)
        self.assertIsNotNone(items, "the APE tag with its text stays")
        self.assertEqual(text or {"Title": "Song", "Artist": "Band"},
                         {k: str(v) for k, v in items.items() if v.kind != BINARY})

    def pictures(self):
        """The APIC frames as (type, MIME type, description, which picture)."""
        names = {self.jpeg: "jpeg", self.png: "png"}
        return [(int(f.type), f.mime, f.desc, names.get(f.data, f"{len(f.data)} other bytes"))
                for f in ID3(self.file).getall("APIC")]

    def test_set_moves_the_cover_into_a_new_id3v2_tag(self):
        self.add_ape({"Cover Art (Front)": b"cover.jpg\0" + self.jpeg})
        self.assert_misread()
        audio = audio_of(self.contents())
        out, err = self.tool("set", self.file, "--move-binary-to-id3v2")
        self.assertIn("moved 'Cover Art (Front)'", err)
        self.assert_mended(audio)
        self.assertEqual([(3, "image/jpeg", "", "jpeg")], self.pictures())
        tag = ID3(self.file)
        self.assertEqual((2, 3, 0), tag.version, "a new tag is 2.3, as orvane-encode writes")
        self.assertEqual("Song", str(tag["TIT2"]), "a new tag holds the APE tag's text too")
        self.assertEqual([], [k for k, v in ape(self.file).items() if v.kind == BINARY])
        shown, _ = self.tool("show", self.file)
        self.assertNotIn("binary item", shown)

    def test_sync_keeps_a_cover_the_id3v2_tag_holds_and_moves_the_back_cover(self):
        tag = ID3()
        tag.add(mutagen.id3.TIT2(encoding=3, text="Song"))
        tag.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="", data=self.jpeg))
        tag.save(self.file, v2_version=3)
        self.add_ape({"Cover Art (Front)": b"cover.jpg\0" + self.jpeg,
                      "Cover Art (Back)": b"back.png\0" + self.png})
        shown, _ = self.tool("show", self.file)
        self.assertIn("binary item in the APE tag", shown)
        self.assert_misread()
        audio = audio_of(self.contents())
        self.tool("sync", "--to", "id3v2", self.file)
        self.assert_mended(audio)
        # A tag holds each description once: the back cover takes its APE name.
        self.assertEqual([(3, "image/jpeg", "", "jpeg"), (4, "image/png", "Cover Art (Back)", "png")],
                         self.pictures(), "the same front cover is not added twice")
        self.assertEqual("Band", str(ID3(self.file)["TPE1"]), "sync copied the text as ever")

    def test_a_different_front_cover_in_id3v2_stays_beside_the_moved_one(self):
        other = self.png
        tag = ID3()
        tag.add(APIC(encoding=3, mime="image/png", type=3, desc="", data=other))
        tag.save(self.file, v2_version=3)
        self.add_ape({"Cover Art (Front)": b"cover.jpg\0" + self.jpeg})
        audio = audio_of(self.contents())
        self.tool("set", self.file, "Comment=kept", "--move-binary-to-id3v2")
        self.assert_mended(audio, {"Title": "Song", "Artist": "Band", "Comment": "kept"})
        self.assertEqual([(3, "image/png", "", "png"), (3, "image/jpeg", "Cover Art (Front)", "jpeg")],
                         self.pictures(), "no picture is lost")
        self.assertEqual("kept", str(ID3(self.file).getall("COMM")[0]))

    def test_binary_data_that_is_no_picture_stays_with_a_warning(self):
        data = b"notes.bin\0" + bytes(range(256)) * 40
        self.add_ape({"Cover Art (Front)": b"cover.jpg\0" + self.jpeg, "Private": data})
        _, err = self.tool("set", self.file, "--move-binary-to-id3v2")
        self.assertIn("'Private' stays in the APE tag: it is no JPEG or PNG picture", err)
        items = ape(self.file)
        self.assertEqual(data, items["Private"].value, "the item is not lost")
        self.assertNotIn("Cover Art (Front)", items)
        self.assertEqual([(3, "image/jpeg", "", "jpeg")], self.pictures())


if __name__ == "__main__":
    TOOL, rest = Tool.from_args(sys.argv)
    unittest.main(argv=rest, verbosity=2)
