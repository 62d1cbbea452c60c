"""Runs the orvane-tags program for the script tests, natively or under wine.

Usage in a test script: tool = Tool.from_args(sys.argv) with the arguments
PROGRAM [--wine WINE]. Paths handed to the program go through tool.path(), so
that under wine they name the same file through drive Z:.
"""

import os
import shutil
import signal
import struct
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

    def run(self, *args, unprivileged=False, file_size_limit=None):
        """Runs the program; gives (exit status, stdout as str, stderr as str).

        unprivileged: when we are root, run it as nobody, so that file
        permissions bind it as they bind a user.
        file_size_limit: no file may grow beyond these many bytes, as on a
        full disk (the write falls short instead of killing the program)."""
        program = self.program
        env = dict(os.environ)
        cwd = None
        as_nobody = []
        if unprivileged and os.geteuid() == 0:
            as_nobody = ["setpriv", f"--reuid={UNPRIVILEGED_ID}", f"--regid={UNPRIVILEGED_ID}",
                         "--clear-groups", "--"]
            # The build tree may sit in a folder that only root can enter (a
            # clone in a mktemp folder): nobody runs a copy from its own home.
            home = self._unprivileged_home()
            program = self._unprivileged_copy(home)
            cwd = home
        command = [*as_nobody, program, *args]
        if self.wine:
            command = [*as_nobody, self.wine, program, *args]
            # wine turns the arguments into UTF-16 by the locale's charset.
            env["LANG"] = "C.UTF-8"
            env.setdefault("WINEDEBUG", "-all")
            if as_nobody:
                # wine refuses a prefix that another user owns: nobody gets one
                # of its own, made here once so that its first start's messages
                # stay out of the program's output.
                env["WINEPREFIX"] = os.path.join(home, "wineprefix")
                env["HOME"] = home
                if not os.path.exists(os.path.join(env["WINEPREFIX"], "system.reg")):
                    subprocess.run(as_nobody + [self.wine, "wineboot", "--init"], env=env, cwd=cwd,
                                   capture_output=True, timeout=300, check=True)
        limit = None
        if file_size_limit is not None:
            def limit():
                import resource
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))
        # Files, not pipes: a wine server that this call starts inherits them
        # and lingers after the program ends, and a pipe would be waited on
        # until it leaves.
        with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr:
            done = subprocess.run(command, stdout=stdout, stderr=stderr, env=env, cwd=cwd,
                                  timeout=120, preexec_fn=limit)
            stdout.seek(0)
            stderr.seek(0)
            out = stdout.read().replace(b"\r\n", b"\n").decode("utf-8")
            err = stderr.read().replace(b"\r\n", b"\n").decode("utf-8", "replace")
        return done.returncode, out, err

    _home = None

    @classmethod
    def _unprivileged_home(cls):
        if cls._home is None:
            cls._home = tempfile.mkdtemp(prefix="orvane_tags_nobody_")
            os.chown(cls._home, UNPRIVILEGED_ID, UNPRIVILEGED_ID)
        return cls._home

    def _unprivileged_copy(self, home):
        copy = os.path.join(home, os.path.basename(self.program))
        if not os.path.exists(copy):
            shutil.copy2(self.program, copy)
            os.chown(copy, UNPRIVILEGED_ID, UNPRIVILEGED_ID)
        return copy

    @classmethod
    def cleanup(cls):
        if cls._home is not None:
            shutil.rmtree(cls._home, ignore_errors=True)
            cls._home = None


def traced_env(base=None):
    """The environment for a program that strace runs: LeakSanitizer cannot
    work under ptrace, so a sanitizer build checks no leaks there."""
    env = dict(os.environ if base is None else base)
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
    return env


def give_to_unprivileged(path):
    """Makes path and the folders above it up to the temporary root usable by
    the unprivileged user: the file becomes nobody's, the folders traversable."""
    if os.geteuid() != 0:
        return
    os.chown(path, UNPRIVILEGED_ID, UNPRIVILEGED_ID)
    os.chmod(os.path.dirname(path), 0o755)


def id3v2_bytes(data):
    """The size of the ID3v2 tag that starts data, 0 without one."""
    if data[:3] != b"ID3":
        return 0
    size = 0
    for b in data[6:10]:
        size = size * 128 + (b & 0x7F)
    return 10 + size


def audio(n):
    """Stand-in MPEG audio that no tag check recognises: n bytes of silent
    36-byte frames (MPEG-2 Layer III, 8 kbps, 16 kHz, mono), the last one cut
    short when n is no multiple of 36. orvane-tags edits only files that hold
    MPEG frames."""
    frame = b"\xff\xf3\x18\xc0" + bytes(32)
    return (frame * (n // len(frame) + 1))[:n]


def ape_item(name, value, flags=0):
    """One APE item; name and value are bytes, taken as they are."""
    return struct.pack("<II", len(value), flags) + name + b"\0" + value


def ape_tag(items, count=None, flags=0x40000000, size=None):
    """Items (bytes) and a footer that counts them, unless told otherwise."""
    body = b"".join(items)
    tag_size = len(body) + 32 if size is None else size
    return body + b"APETAGEX" + struct.pack("<iiiI", 2000, tag_size,
                                            len(items) if count is None else count,
                                            flags) + bytes(8)


def id3v1(title=b"", artist=b"", album=b"", year=b"", comment=b"", track=0, genre=255):
    """A 128-byte ID3v1 block with zero-padded fields."""
    def field(text, width):
        return text[:width].ljust(width, b"\0")
    return (b"TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4)
            + field(comment, 28) + bytes([0, track, genre]))
