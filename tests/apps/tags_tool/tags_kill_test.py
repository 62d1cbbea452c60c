"""orvane-tags killed at every write, truncation, flush and rename of an
edit that changes the size of the ID3v2 tag: a grow past its padding and a
removal. After each kill the audio is whole and once, and the tag is the old
one or the new one, never a mixture. strace injects SIGKILL at the Nth call of
one system call at a time (`-e inject=CALL:signal=SIGKILL:when=N`), for every
N until the edit runs through.

Usage: tags_kill_test.py PROGRAM. Needs python3-mutagen and strace; without
strace (or where it cannot trace, as in a container without ptrace) the kill
cases are skipped with a message. The same file holds the full-disk case.
"""

import os
import shutil
import struct
import subprocess
import sys
import unittest

import mutagen.id3

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from song_file import SongFileCase  # noqa: E402
from tags_runner import Tool, ape_item, ape_tag, traced_env  # noqa: E402

TOOL = None
CALLS = ["write", "pwrite64", "ftruncate", "fsync", "rename", "renameat", "renameat2"]
# Far more calls of one kind than an edit of this small file makes.
MOST_CALLS = 200


def strace_works():
    if shutil.which("strace") is None:
        return False
    return subprocess.run(["strace", "-o", os.devnull, "true"], capture_output=True).returncode == 0


def id3v2_title(path):
    """The ID3v2 tag's title, None without a tag; raises on a damaged tag."""
    try:
        tag = mutagen.id3.ID3(path)
    except mutagen.id3.ID3NoHeaderError:
        return None
    return str(tag["TIT2"]) if "TIT2" in tag else ""


def id3v2_bytes(data):
    """The size of the ID3v2 tag that starts data, 0 without one."""
    if data[:3] != b"ID3":
        return 0
    size = 0
    for b in data[6:10]:
        size = size * 128 + (b & 0x7F)
    return 10 + size


def ape_items(tail):
    """The items of the APE tag that is all of tail, name to value, or None
    when tail is no such tag."""
    if len(tail) < 32 or tail[-32:-24] != b"APETAGEX":
        return None
    size, count, flags = struct.unpack("<iiI", tail[-20:-8])
    if len(tail) != size + (32 if flags & 0x80000000 else 0):
        return None
    body = tail[len(tail) - size:-32]
    items = {}
    for _ in range(count):
        length, _flags = struct.unpack("<II", body[:8])
        name_end = body.index(b"\0", 8)
        items[body[8:name_end]] = body[name_end + 1:name_end + 1 + length]
        body = body[name_end + 1 + length:]
    return items


@unittest.skipUnless(strace_works(), "strace is missing or cannot trace here")
class KilledEdits(SongFileCase):
    PREFIX = "orvane_tags_kill_"
    AUDIO_BYTES = 20000

    def tag_with(self, title):
        status, _, err = TOOL.run("set", TOOL.path(self.file), f"TITLE={title}", "--id3v2")
        self.assertEqual(0, status, err)
        with open(self.file, "rb") as f:
            return f.read()

    def kill_each_call(self, before, args, old, new):
        """Runs args on a file of the bytes before, killed at each call in
        turn; every outcome must hold the audio once and title old or new."""
        def check(where, finished):
            data = self.contents()
            problems = []
            try:
                title = id3v2_title(self.file)
            except Exception as error:  # a tag no reader takes
                problems.append(f"{where}: the tag is damaged ({error})")
                title = "?"
            if title not in (old, new):
                problems.append(f"{where}: the title is {title!r}")
            if data[id3v2_bytes(data):] != self.audio:
                problems.append(f"{where}: the audio is not whole and once")
            if finished and title != new:
                problems.append(f"{where}: the edit ran through without its change")
            return problems
        self.kill_each_call_checked(before, args, check)

    def kill_each_call_checked(self, before, args, check):
        """Runs args on a file of the bytes before, killed at each call in
        turn; check(where, finished) lists what is wrong with the outcome."""
        mixed = []
        kills = 0
        for call in CALLS:
            for n in range(1, MOST_CALLS):
                with open(self.file, "wb") as f:
                    f.write(before)
                done = subprocess.run(
                    ["strace", "-f", "-o", os.devnull, "-e", "trace=" + call,
                     "-e", f"inject={call}:signal=SIGKILL:when={n}", TOOL.program,
                     *args], capture_output=True, timeout=60, env=traced_env())
                mixed += check(f"{call} #{n}", done.returncode == 0)
                if done.returncode == 0:
                    break
                kills += 1
        self.assertGreater(kills, 0, "no kill point was reached")
        self.assertEqual([], mixed, f"{len(mixed)} kill points left a damaged file")

    def test_a_grow_past_the_padding(self):
        before = self.tag_with("old")
        self.kill_each_call(before, ["set", self.file, "TITLE=" + "n" * 9000, "--id3v2"],
                            "old", "n" * 9000)

    def test_a_removal(self):
        before = self.tag_with("old")
        self.kill_each_call(before, ["strip", "--id3v2", self.file], "old", None)

    def test_moving_a_cover_out_of_the_ape_tag(self):
        """The ID3v2 tag is written first: at every stop the cover is in one
        kind at least, the APE tag's text is whole, the audio once."""
        cover = b"\xff\xd8\xff\xe0" + bytes(range(256)) * 12
        text = ape_item(b"Title", b"Song")
        before = self.audio + ape_tag([text, ape_item(b"Cover Art (Front)", b"cover.jpg\0" + cover, 2)])

        def check(where, finished):
            data = self.contents()
            try:
                id3 = mutagen.id3.ID3(self.file)
                in_id3v2 = [f.data for f in id3.getall("APIC")] == [cover]
            except mutagen.id3.ID3NoHeaderError:
                in_id3v2 = False
            except Exception as error:  # a tag no reader takes
                return [f"{where}: the ID3v2 tag is damaged ({error})"]
            end = data[id3v2_bytes(data):]
            tail = end[len(self.audio):]
            problems = []
            if not end.startswith(self.audio):
                problems.append(f"{where}: the audio is not whole")
            items = ape_items(tail)
            if items is None:
                problems.append(f"{where}: the audio is followed by what is no APE tag alone")
                items = {}
            if items.get(b"Title") != b"Song":
                problems.append(f"{where}: the APE tag lost its text")
            in_ape = items.get(b"Cover Art (Front)") == b"cover.jpg\0" + cover
            if not (in_id3v2 or in_ape):
                problems.append(f"{where}: the cover is lost")
            if finished and (in_ape or not in_id3v2):
                problems.append(f"{where}: the edit ran through without its change")
            return problems
        self.kill_each_call_checked(before, ["set", self.file, "--move-binary-to-id3v2"], check)


class FullDisk(SongFileCase):
    """A grow that the disk cannot take (RLIMIT_FSIZE just above the file's
    size stands in for it): exit 1 with a reason, the file byte for byte as
    it was, nothing left beside it. Moving the audio in place once left part
    of it written twice and reported that the tag "was not changed"."""
    PREFIX = "orvane_tags_full_"
    AUDIO_BYTES = 200000

    def test_a_grow_on_a_full_disk_changes_nothing(self):
        status, _, err = TOOL.run("set", TOOL.path(self.file), "TITLE=old", "--id3v2")
        self.assertEqual(0, status, err)
        before = self.contents()
        status, _, err = TOOL.run("set", TOOL.path(self.file), "TITLE=" + "n" * 9000, "--id3v2",
                                  file_size_limit=len(before) + 100)
        self.assertEqual(1, status, err)
        self.assertIn("ID3v2", err)
        self.assertEqual(before, self.contents(), "the file changed")
        self.assertEqual(["song.mp3"], os.listdir(self.dir.name))


if __name__ == "__main__":
    TOOL, argv = Tool.from_args(sys.argv)
    sys.argv = argv
    if TOOL.wine:
        print("skipped: strace traces the native program only")
        sys.exit(0)
    unittest.main(verbosity=2)
