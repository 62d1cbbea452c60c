"""orvane-tags killed at every write, truncation, flush, rename and removal
of an edit: one that changes the size of the ID3v2 tag (a grow past its
padding, a removal), and edits in place, whose old bytes an undo journal
beside the file keeps (the tags at the end: an APE tag beside an ID3v1
block, with a Lyrics3 block between them or not; an ID3v2 tag that fits its
padding; both ends in one edit). After each kill the audio is whole and
once, and the tags are the old ones or the new ones, never a mixture: for
the edits in place, the whole file is byte for byte the old one or the new
one once the next `show` has replayed the journal. strace injects SIGKILL at
the Nth call of one system call at a time
(`-e inject=CALL:signal=SIGKILL:when=N`), for every N until the edit runs
through.

Usage: tags_kill_test.py PROGRAM. Needs python3-mutagen and strace; without
strace (or where it cannot trace, as in a container without ptrace) the kill
cases are skipped with a message. The same file holds the full-disk case.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import mutagen.id3

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from song_file import SongFileCase  # noqa: E402
from tags_runner import Tool, ape_item, ape_tag, audio, id3v1, id3v2_bytes, traced_env  # noqa: E402

TOOL = None
CALLS = ["write", "pwrite64", "ftruncate", "fsync", "rename", "renameat", "renameat2", "unlink",
         "unlinkat"]
JOURNAL_SUFFIX = ".orvane-journal"
LYRICS_BODY = b"LYRICSBEGININD0000210LYR00011hello world"
LYRICS3 = LYRICS_BODY + b"%06d" % len(LYRICS_BODY) + b"LYRICS200"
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

    def run_killed(self, before, call, n, args):
        """Writes before into the file and runs args, killed at the Nth call."""
        with open(self.file, "wb") as f:
            f.write(before)
        return subprocess.run(
            ["strace", "-f", "-o", os.devnull, "-e", "trace=" + call,
             "-e", f"inject={call}:signal=SIGKILL:when={n}", TOOL.program, *args],
            capture_output=True, timeout=60, env=traced_env())

    def kill_each_call_in_place(self, before, args):
        """Runs args on a file of the bytes before, killed at each call in
        turn; once `show` has read the file after the kill, it must be byte
        for byte before or what the edit makes when it runs through, and no
        journal may stay beside it."""
        with open(self.file, "wb") as f:
            f.write(before)
        status, _, err = TOOL.run(*args)
        self.assertEqual(0, status, err)
        after = self.contents()
        self.assertNotEqual(before, after, "the edit changes nothing")
        journal = self.file + JOURNAL_SUFFIX
        mixed = []
        kills = 0
        olds = 0
        for call in CALLS:
            for n in range(1, MOST_CALLS):
                done = self.run_killed(before, call, n, args)
                where = f"{call} #{n}"
                killed = done.returncode != 0
                status, _, err = TOOL.run("show", self.file)
                if status != 0:
                    mixed.append(f"{where}: show failed: {err.strip()}")
                data = self.contents()
                if data[id3v2_bytes(data):][:len(self.audio)] != self.audio:
                    mixed.append(f"{where}: the audio is not whole")
                if data not in (before, after):
                    mixed.append(f"{where}: the file is neither the old one nor the new one")
                if os.path.exists(journal):
                    mixed.append(f"{where}: the journal stayed after show")
                if not killed:
                    if data != after:
                        mixed.append(f"{where}: the edit ran through without its change")
                    break
                kills += 1
                olds += data == before
        self.assertGreater(kills, 0, "no kill point was reached")
        self.assertGreater(olds, 0, "no kill point came before the change")
        self.assertEqual([], mixed, f"{len(mixed)} kill points left a damaged file")

    def test_an_ape_set_beside_an_id3v1_block(self):
        before = self.audio + ape_tag([ape_item(b"Title", b"old"), ape_item(b"Artist", b"someone")]) \
            + id3v1(title=b"old", artist=b"someone")
        self.kill_each_call_in_place(before, ["set", self.file, "TITLE=" + "n" * 300])

    def test_an_ape_set_with_lyrics3_before_the_id3v1_block(self):
        before = self.audio + ape_tag([ape_item(b"Title", b"old")]) + LYRICS3 + id3v1(title=b"old")
        self.kill_each_call_in_place(before, ["set", self.file, "TITLE=new", "ALBUM=an album"])

    def test_a_strip_of_the_ape_tag(self):
        before = self.audio + ape_tag([ape_item(b"Title", b"old")]) + id3v1(title=b"old")
        self.kill_each_call_in_place(before, ["strip", "--ape", self.file])

    def test_a_sync_into_the_end_tags(self):
        self.tag_with("from id3v2")
        with open(self.file, "ab") as f:
            f.write(ape_tag([ape_item(b"Title", b"old")]) + id3v1(title=b"old"))
        self.kill_each_call_in_place(self.contents(), ["sync", "--to", "ape", self.file])

    def test_an_id3v2_set_that_fits_its_padding(self):
        before = self.tag_with("old")
        self.kill_each_call_in_place(before, ["set", self.file, "TITLE=new", "--id3v2"])

    def test_both_ends_in_one_edit(self):
        # The APE tag changes first, then the ID3v2 tag in its padding: one
        # journal keeps both, so a kill between them leaves neither.
        self.tag_with("old")
        status, _, err = TOOL.run("set", self.file, "TITLE=old", "--ape")
        self.assertEqual(0, status, err)
        self.kill_each_call_in_place(self.contents(), ["set", self.file, "TITLE=new"])

    def test_both_ends_when_the_id3v2_tag_outgrows_its_padding(self):
        # The APE tag changes in place, then the file is written anew beside
        # itself for the grown ID3v2 tag: a kill before the rename undoes the
        # APE change, one after it finds the journal of a file that is gone.
        self.tag_with("old")
        status, _, err = TOOL.run("set", self.file, "TITLE=old", "--ape")
        self.assertEqual(0, status, err)
        self.kill_each_call_in_place(self.contents(), ["set", self.file, "TITLE=" + "n" * 9000])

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

    def test_an_end_tag_set_past_the_size_limit_changes_nothing(self):
        with open(self.file, "ab") as f:
            f.write(ape_tag([ape_item(b"Title", b"old")]) + id3v1(title=b"old"))
        before = self.contents()
        status, _, err = TOOL.run("set", TOOL.path(self.file), "TITLE=" + "n" * 9000,
                                  file_size_limit=len(before) + 100)
        self.assertEqual(1, status, err)
        self.assertIn("failed", err)
        self.assertEqual(before, self.contents(), "the file changed")
        self.assertEqual(["song.mp3"], os.listdir(self.dir.name))

    def test_an_end_tag_set_without_room_for_its_journal_changes_nothing(self):
        # The journal beside the file cannot be made (here: its name is
        # taken by a folder, as it is on a full disk by the lack of room):
        # the edit is refused before it touches the file.
        with open(self.file, "ab") as f:
            f.write(ape_tag([ape_item(b"Title", b"old")]) + id3v1(title=b"old"))
        before = self.contents()
        os.mkdir(self.file + JOURNAL_SUFFIX)
        status, _, err = TOOL.run("set", TOOL.path(self.file), "TITLE=new")
        self.assertEqual(1, status, err)
        self.assertIn("journal", err)
        self.assertEqual(before, self.contents(), "the file changed")



def mount_small_tmpfs(folder, size):
    """Mounts a tmpfs of size bytes on folder; False where that cannot be
    done (not root, no mount in this container)."""
    if os.geteuid() != 0 or shutil.which("mount") is None:
        return False
    return subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", folder],
                          capture_output=True).returncode == 0


class FullTmpfs(unittest.TestCase):
    """An end-tag edit on a disk that is really full: the journal that must
    be written before the file changes finds no room, and the edit is refused
    with the file byte for byte as it was."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="orvane_tags_tmpfs_")
        if not mount_small_tmpfs(self.dir, 64 * 1024):
            os.rmdir(self.dir)
            self.skipTest("no small tmpfs can be mounted here")

    def tearDown(self):
        subprocess.run(["umount", self.dir], check=True)
        os.rmdir(self.dir)

    def test_an_end_tag_set_on_a_full_disk_changes_nothing(self):
        song = os.path.join(self.dir, "song.mp3")
        with open(song, "wb") as f:
            f.write(audio(20000) + ape_tag([ape_item(b"Title", b"old")]) + id3v1(title=b"old"))
        with open(song, "rb") as f:
            before = f.read()
        # Every block left goes to a filler: the disk is full.
        filler = os.open(os.path.join(self.dir, "filler"), os.O_WRONLY | os.O_CREAT, 0o600)
        try:
            while os.write(filler, bytes(512)) > 0:
                pass
        except OSError:
            pass
        os.close(filler)
        status, _, err = TOOL.run("set", song, "TITLE=new")
        self.assertEqual(1, status, err)
        self.assertIn("journal", err)
        with open(song, "rb") as f:
            self.assertEqual(before, f.read(), "the file changed")
        self.assertEqual(["filler", "song.mp3"], sorted(os.listdir(self.dir)))


if __name__ == "__main__":
    TOOL, argv = Tool.from_args(sys.argv)
    sys.argv = argv
    if TOOL.wine:
        print("skipped: strace traces the native program only")
        sys.exit(0)
    unittest.main(verbosity=2)
