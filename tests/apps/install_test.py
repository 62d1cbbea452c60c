"""What a user gets: the build tree's bin/ holds the two programs, the plug-in
and its encoder library and nothing else; an installed prefix holds them with
the man pages, the shell completions and the copyright file, and the
installed orvane-encode finds its plug-in, which finds its encoder library.

usage: install_test.py BUILD_DIR PLUGIN_FILE ENCODER_LIBRARY_FILE
Runs natively (the Linux build).
"""
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

BUILD = PLUGIN = ENCODER = None
PROGRAMS = ["orvane-encode", "orvane-tags"]


def write_wav(path, frames=44100):
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(b"".join(struct.pack("<hh", (i * 37) % 2000 - 1000, 0) for i in range(frames)))


class Install(unittest.TestCase):
    def test_build_tree_bin_holds_only_what_users_run(self):
        self.assertEqual(sorted(PROGRAMS + [PLUGIN, ENCODER]), sorted(os.listdir(os.path.join(BUILD, "bin"))))

    def test_installed_prefix_encodes_and_tags(self):
        with tempfile.TemporaryDirectory(prefix="orvane_install_") as prefix:
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix],
                           check=True, capture_output=True)
            found = sorted(os.path.relpath(os.path.join(d, f), prefix)
                           for d, _, files in os.walk(prefix) for f in files)
            expected = ["bin/orvane-encode", "bin/orvane-tags", "lib/orvane/" + PLUGIN, "lib/orvane/" + ENCODER,
                        "share/bash-completion/completions/orvane-encode",
                        "share/bash-completion/completions/orvane-tags",
                        "share/zsh/vendor-completions/_orvane-encode", "share/zsh/vendor-completions/_orvane-tags",
                        "share/doc/orvane-mp3/copyright", "share/doc/orvane-mp3/changelog.gz"]
            # The man pages come with scdoc, which the build does without.
            if os.path.exists(os.path.join(BUILD, "man", "orvane-encode.1.gz")):
                expected += ["share/man/man1/orvane-encode.1.gz", "share/man/man1/orvane-tags.1.gz"]
            self.assertEqual(sorted(expected), found)

            wav = os.path.join(prefix, "song.wav")
            write_wav(wav)
            # A store of its own: the user's quality choice is not touched.
            env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(prefix, "config"))
            done = subprocess.run([os.path.join(prefix, "bin", "orvane-encode"), "-q",
                                   "--title", "Installed", wav],
                                  capture_output=True, text=True, env=env, timeout=120)
            self.assertEqual(0, done.returncode, done.stderr)
            mp3 = os.path.join(prefix, "song.mp3")
            with open(mp3, "rb") as f:
                data = f.read()
            self.assertGreater(len(data), 1000)
            self.assertEqual(b"APETAGEX", data[-32:-24])
            shown = subprocess.run([os.path.join(prefix, "bin", "orvane-tags"), "show", mp3],
                                   capture_output=True, text=True, timeout=60)
            self.assertEqual(0, shown.returncode, shown.stderr)
            self.assertIn('"Title" = "Installed"', shown.stdout)


if __name__ == "__main__":
    BUILD, PLUGIN, ENCODER = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main(verbosity=2)
