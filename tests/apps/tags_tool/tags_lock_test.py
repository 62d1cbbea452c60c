"""Two orvane-tags programs changing one file's tags at once: each round two
`set` commands start together on the same file, each setting an item of its
own. Both must succeed, both changes must be in the file, the audio in front
must be untouched, and mutagen must read the one tag at the end. Without the
editors' lock the second program's scan sees the tag from before the first
one's commit, and its commit then drops that change or stacks a second tag.

Arguments: PROGRAM [--wine WINE] [--rounds N]
"""

import os
import shutil
import subprocess
import sys
import time
import unittest

import mutagen.apev2
import mutagen.id3

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from song_file import SongFileCase  # noqa: E402
from tags_runner import Tool, ape_item, ape_tag, traced_env  # noqa: E402

TOOL = None
ROUNDS = None


class TwoEditorsAtOnce(SongFileCase):
    PREFIX = "orvane_tags_lock_"
    AUDIO_BYTES = 20000

    def start_set(self, *pairs):
        command = [TOOL.program, "set", TOOL.path(self.file), *pairs]
        env = dict(os.environ)
        if TOOL.wine:
            command = [TOOL.wine, *command]
            env["LANG"] = "C.UTF-8"
            env.setdefault("WINEDEBUG", "-all")
        return subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)

    def test_both_changes_survive_every_round(self):
        old_items = [ape_item(b"Artist", b"Someone"), ape_item(b"Album", b"Something")]
        lost = []
        for n in range(ROUNDS):
            with open(self.file, "wb") as f:
                f.write(self.audio + ape_tag(old_items))
            first = self.start_set(f"First=one {n}", f"Comment=from the first, round {n}")
            second = self.start_set(f"Second=two {n}")
            results = [(p.wait(timeout=120), p.stdout.read(), p.stderr.read()) for p in (first, second)]
            for p in (first, second):
                p.stdout.close()
                p.stderr.close()
            for status, out, err in results:
                self.assertEqual((0, b"", b""), (status, out, err), f"round {n}")
            data = self.contents()
            self.assertEqual(self.audio, data[:len(self.audio)], f"round {n}: the audio changed")
            try:
                tag = mutagen.apev2.APEv2(self.file)
            except mutagen.apev2.error as e:
                lost.append(f"round {n}: mutagen cannot read the tag: {e}")
                continue
            got = {key: str(tag[key]) for key in tag.keys()}
            want = {"Artist": "Someone", "Album": "Something", "First": f"one {n}",
                    "Comment": f"from the first, round {n}", "Second": f"two {n}"}
            if got != want:
                lost.append(f"round {n}: {got}")
                continue
            # One tag ends the audio: nothing stacked in between.
            size = int.from_bytes(data[-20:-16], "little")
            if int.from_bytes(data[-12:-8], "little") & 0x80000000:
                size += 32  # the header in front of the items
            if len(data) != len(self.audio) + size:
                lost.append(f"round {n}: {len(data) - len(self.audio)} bytes of tags, the last one {size}")
        self.assertEqual([], lost, f"{len(lost)} of {ROUNDS} rounds lost a change or spoilt the tag")


def strace_works():
    if shutil.which("strace") is None:
        return False
    return subprocess.run(["strace", "-o", os.devnull, "true"], capture_output=True).returncode == 0


@unittest.skipUnless(strace_works(), "strace is missing or cannot trace here")
class ReplacedDuringAnEdit(SongFileCase):
    """Another program renames a new file over the name while `set` works
    (as orvane-encode puts its output in place). strace holds the program at
    one system call while the test renames; the log line of that call says
    the program has reached it."""
    PREFIX = "orvane_tags_replaced_"
    AUDIO_BYTES = 20000

    def setUp(self):
        if TOOL.wine:
            self.skipTest("strace holds the native program only")
        super().setUp()

    def set_held_at(self, call):
        log = os.path.join(self.dir.name, "strace.log")
        program = subprocess.Popen(
            # -P: only the calls on the song count (the loader reads the
            # libraries with pread64 too).
            ["strace", "-o", log, "-P", self.file, "-e", "trace=" + call,
             "-e", f"inject={call}:delay_exit=1500000:when=1",
             TOOL.program, "set", self.file, "Title=New", "--id3v2"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=traced_env())
        for _ in range(3000):
            if os.path.exists(log):
                with open(log) as f:
                    if call + "(" in f.read():
                        break
            time.sleep(0.005)
        else:
            program.kill()
            self.fail(f"the program never reached {call}")
        # The replacement: the same audio, its own tags.
        replacement = os.path.join(self.dir.name, "replacement.mp3")
        with open(replacement, "wb") as f:
            f.write(self.audio + ape_tag([ape_item(b"Title", b"Replacement")]))
        os.rename(self.file, os.path.join(self.dir.name, "moved.mp3"))
        os.rename(replacement, self.file)
        status = program.wait(timeout=60)
        err = program.stderr.read().decode("utf-8", "replace")
        program.stdout.close()
        program.stderr.close()
        return status, err

    def write_old(self):
        with open(self.file, "wb") as f:
            f.write(self.audio + ape_tag([ape_item(b"Title", b"Old")]))

    def test_replaced_while_the_lock_is_taken_edits_the_new_file(self):
        # The lock bound the old file: the program opens the name again and
        # puts both kinds into the file that the name now shows.
        self.write_old()
        status, err = self.set_held_at("flock")
        self.assertEqual(0, status, err)
        self.assertEqual("New", str(mutagen.apev2.APEv2(self.file)["Title"]))
        self.assertEqual("New", str(mutagen.id3.ID3(self.file)["TIT2"]))

    def test_replaced_mid_edit_is_refused(self):
        # The edit went to the file no name shows any more: it fails, and the
        # replacement is not touched, neither by the ID3v2 tag's rewrite
        # (renamed over the name) nor by the ID3v2 part going to the name.
        # Once the ID3v2 part went to the new file by its name and the APE
        # part to the old one, exit 0.
        self.write_old()
        replacement = self.audio + ape_tag([ape_item(b"Title", b"Replacement")])
        status, err = self.set_held_at("pread64")
        self.assertEqual(1, status, err)
        self.assertIn("replaced", err)
        self.assertEqual(replacement, self.contents(), "the replacement changed")


if __name__ == "__main__":
    TOOL, argv = Tool.from_args(sys.argv)
    ROUNDS = 20 if TOOL.wine else 100
    if "--rounds" in argv:
        at = argv.index("--rounds")
        ROUNDS = int(argv[at + 1])
        del argv[at:at + 2]
    sys.argv = argv
    try:
        unittest.main(verbosity=2)
    finally:
        Tool.cleanup()
