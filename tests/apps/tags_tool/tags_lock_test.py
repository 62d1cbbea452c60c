"""Two orvane-tags programs changing one file's tags at once: each round two
`set` commands start together on the same file, each setting an item of its
own. Both must succeed, both changes must be in the file, the audio in front
must be untouched, and mutagen must read the one tag at the end. Without the
editors' lock the second program's scan sees the tag from before the first
one's commit, and its commit then drops that change or stacks a second tag.

Arguments: PROGRAM [--wine WINE] [--rounds N]
"""

import os
import subprocess
import sys
import unittest

import mutagen.apev2

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from song_file import SongFileCase  # noqa: E402
from tags_runner import Tool, ape_item, ape_tag  # noqa: E402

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
