"""A host that hands the plug-in its ANSI text by mistake still gets a tag
that mutagen reads whole: the plug-in loaded through ctypes, as a player
loads it, with a Latin-1 title.

usage: track_text_mutagen_test.py PLUGIN.so
"""

import ctypes
import os
import sys
import tempfile

import mutagen.apev2


class TrackInfo(ctypes.Structure):
    _fields_ = [("trackNumber", ctypes.c_int32)] + [
        (name, ctypes.c_char_p) for name in ("title", "artist", "album", "genre", "year", "comment")]


def main():
    with tempfile.TemporaryDirectory(prefix="orvane-track-text-") as folder:
        os.environ["XDG_CONFIG_HOME"] = folder  # a store of the test's own
        plugin = ctypes.CDLL(sys.argv[1])
        plugin.OpenEx.restype = ctypes.c_char_p
        plugin.OpenEx.argtypes = [ctypes.c_char_p, ctypes.POINTER(TrackInfo)] + [ctypes.c_uint32] * 4
        # "Zoë" in Latin-1, a UTF-8 artist beside it.
        info = TrackInfo(3, b"Zo\xeb", "Björk".encode(), None, None, None, None)
        base = os.path.join(folder, "zoe")
        if plugin.OpenEx(base.encode(), ctypes.byref(info), 0, 44100, 2, 0) is None:
            sys.exit("OpenEx failed")
        silence = (ctypes.c_int16 * 8820)()
        if plugin.Write(silence, ctypes.sizeof(silence)) != 1 or plugin.Close() != 0:
            sys.exit("Write or Close failed")
        tag = mutagen.apev2.APEv2(base + ".mp3")  # raises on text that is not UTF-8
        got = {key: str(value) for key, value in tag.items()}
        # The locale's "ANSI" decides the title's last character (a UTF-8
        # locale: the replacement character); mutagen reading it at all is
        # the point, and the other items are whole.
        expected_title = {"\u00eb", "\ufffd"}
        if not (got.get("Title", "")[:2] == "Zo" and got["Title"][2:] in expected_title
                and got.get("Artist") == "Björk" and got.get("Track") == "3"):
            sys.exit("mutagen read %r" % got)
        print("mutagen read", got)


if __name__ == "__main__":
    main()
