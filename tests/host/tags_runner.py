"""Runs the orvane-tags program for the script tests, natively or under wine.

Usage in a test script: tool = Tool.from_args(sys.argv) with the arguments
PROGRAM [--wine WINE]. Paths handed to the program go through tool.path(), so
that under wine they name the same file through drive Z:.
"""

import os
import shutil
import subprocess
import tempfile

# nobody: root passes every permission check, so cases about permissions run
# the program as this user instead.
UNPRIVILEGED_ID = 65534


class Tool:
    def __init__(self, program, wine=None):
        self.program = program
        self.wine = wine

    @classmethod
    def from_args(cls, argv):
        if len(argv) >= 4 and argv[2] == "--wine":
            return cls(argv[1], argv[3]), argv[:1] + argv[4:]
        return cls(argv[1]), argv[:1] + argv[2:]

    def path(self, unix_path):
        if self.wine:
            return "Z:" + os.path.abspath(unix_path).replace("/", "\\")
        return unix_path

    def run(self, *args, unprivileged=False):
        """Runs the program; gives (exit status, stdout as str, stderr as str).

        unprivileged: when we are root, run it as nobody, so that file
        permissions bind it as they bind a user."""
        command = [self.program, *args]
        env = dict(os.environ)
        if self.wine:
            command = [self.wine, *command]
            # wine turns the arguments into UTF-16 by the locale's charset.
            env["LANG"] = "C.UTF-8"
            env.setdefault("WINEDEBUG", "-all")
        if unprivileged and os.geteuid() == 0:
            command = ["setpriv", f"--reuid={UNPRIVILEGED_ID}", f"--regid={UNPRIVILEGED_ID}",
                       "--clear-groups", "--", *command]
            if self.wine:
                # wine refuses a prefix that another user owns: nobody gets one
                # of its own, made on its first start.
                env["WINEPREFIX"] = os.path.join(self._unprivileged_home(), "wineprefix")
                env["HOME"] = self._unprivileged_home()
        done = subprocess.run(command, capture_output=True, env=env, timeout=120)
        out = done.stdout.replace(b"\r\n", b"\n").decode("utf-8")
        err = done.stderr.replace(b"\r\n", b"\n").decode("utf-8", "replace")
        return done.returncode, out, err

    _home = None

    @classmethod
    def _unprivileged_home(cls):
        if cls._home is None:
            cls._home = tempfile.mkdtemp(prefix="orvane_tags_nobody_")
            os.chown(cls._home, UNPRIVILEGED_ID, UNPRIVILEGED_ID)
        return cls._home

    @classmethod
    def cleanup(cls):
        if cls._home is not None:
            shutil.rmtree(cls._home, ignore_errors=True)
            cls._home = None


def give_to_unprivileged(path):
    """Makes path and the folders above it up to the temporary root usable by
    the unprivileged user: the file becomes nobody's, the folders traversable."""
    if os.geteuid() != 0:
        return
    os.chown(path, UNPRIVILEGED_ID, UNPRIVILEGED_ID)
    os.chmod(os.path.dirname(path), 0o755)


def audio(n):
    """Stand-in audio that no tag check recognises."""
    return bytes((0x11 + (i * 7) % 200) for i in range(n))


def id3v1(title=b"", artist=b"", album=b"", year=b"", comment=b"", track=0, genre=255):
    """A 128-byte ID3v1 block with zero-padded fields."""
    def field(text, width):
        return text[:width].ljust(width, b"\0")
    return (b"TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4)
            + field(comment, 28) + bytes([0, track, genre]))
