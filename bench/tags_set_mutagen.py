#!/usr/bin/python3
"""The APE half of the peer in the orvane-tags set comparison: mid3v2 sets
the ID3v2 frames (and updates the ID3v1 block), then this sets the same
values in the APEv2 tag, as a user of mutagen's tools would. mutagen's
APEv2 save removes an ID3v1 block at the end, so the block that mid3v2 left
is read first and put back after the APE tag: all three kinds stay.

usage: bench/tags_set_mutagen.py FILE TITLE ARTIST ALBUM
       bench/tags_set_mutagen.py --make FILE
--make gives FILE all three kinds: an ID3v2.3 tag with room to spare at the
start, then an APEv2 tag and an ID3v1 block at the end.
"""
import sys

import mutagen.apev2
import mutagen.id3


def id3v1_block(path):
    """The ID3v1 block that ends path, or b""."""
    with open(path, "rb") as f:
        f.seek(0, 2)
        if f.tell() < 128:
            return b""
        f.seek(-128, 2)
        block = f.read(128)
    return block if block[:3] == b"TAG" else b""


def make(path):
    ape = mutagen.apev2.APEv2()
    for name, value in (("Title", "Title"), ("Artist", "Artist"), ("Album", "Album")):
        ape[name] = value
    ape.save(path)
    id3 = mutagen.id3.ID3()
    id3.add(mutagen.id3.TIT2(encoding=1, text="Title"))
    id3.add(mutagen.id3.TPE1(encoding=1, text="Artist"))
    id3.add(mutagen.id3.TALB(encoding=1, text="Album"))
    # v1=2 adds the ID3v1 block after the APE tag; the padding leaves room
    # for longer values.
    id3.save(path, v1=2, v2_version=3, padding=lambda info: 4096)


def main():
    if sys.argv[1] == "--make":
        make(sys.argv[2])
        return 0
    path, title, artist, album = sys.argv[1:5]
    block = id3v1_block(path)
    tag = mutagen.apev2.APEv2(path)
    tag["Title"] = title
    tag["Artist"] = artist
    tag["Album"] = album
    tag.save(path)
    if block:
        with open(path, "ab") as f:
            f.write(block)
    return 0


if __name__ == "__main__":
    sys.exit(main())
