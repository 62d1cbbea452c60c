"""A test case for the script tests that gives each test its own temporary
folder holding song.mp3: AUDIO_BYTES of stand-in audio and no tags yet.
A subclass names PREFIX (the folder's) and AUDIO_BYTES.
"""

import os
import tempfile
import unittest

from tags_runner import audio


class SongFileCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix=self.PREFIX)
        self.file = os.path.join(self.dir.name, "song.mp3")
        self.audio = audio(self.AUDIO_BYTES)
        with open(self.file, "wb") as f:
            f.write(self.audio)

    def tearDown(self):
        self.dir.cleanup()

    def contents(self):
        with open(self.file, "rb") as f:
            return f.read()
