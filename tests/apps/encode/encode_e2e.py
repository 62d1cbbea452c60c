#!/usr/bin/python3
"""End-to-end tests of orvane-encode with the real plug-in and encoder library.

Runs the program as a user would (natively, or under wine for the Windows
build) and checks its files with independent readers: mpg123 decodes the MP3,
mutagen reads its stream header and its APEv2 tag, and the store of the
quality choice is read back with the platform's own tool (the registry
through `wine reg` on Windows, the .reg text file on Linux).

usage: encode_e2e.py --exe PATH --case NAME --work DIR [--wine WINE --wineserver WINESERVER]
                     [--tags-exe PATH] [--dialog-driver PATH]

WINE is the build's wine loader (wine, or wine64 for 64-bit programs) and
WINESERVER the server that belongs to it.

Needs Debian's python3 (/usr/bin/python3) with python3-mutagen, and mpg123.
"""
import argparse
import json
import math
import os
import random
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

import mutagen.apev2
import mutagen.id3
import mutagen.mp3

ARGS = None
FAILURES = []
FOLDERS = []


# ---------------------------------------------------------------- helpers


def check(condition, message):
    """Records a failed expectation and goes on, so one run shows them all."""
    if not condition:
        FAILURES.append(message)
        print("FAIL: " + message, flush=True)
    return condition


def write_wav(path, frames, channels=2, rate=44100, bits=16, code=1, extensible=False, seconds_tone=440.0):
    """A WAV file of a soft two-note tone. code 1 is PCM, 3 float."""
    width = bits // 8
    block = channels * width
    samples = bytearray()
    if bits == 16:
        for n in range(frames):
            t = n / rate
            value = 0.25 * math.sin(2 * math.pi * seconds_tone * t) + 0.15 * math.sin(2 * math.pi * 659.25 * t)
            sample = int(value * 32767)
            samples += struct.pack("<h", sample) * channels
    else:
        samples = bytearray(frames * block)
    if extensible:
        fmt = struct.pack("<HHIIHH", 0xFFFE, channels, rate, rate * block, block, bits)
        fmt += struct.pack("<HHI", 22, bits, 0x4 if channels == 1 else 0x3)
        fmt += struct.pack("<I", code) + bytes([0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71])
    else:
        fmt = struct.pack("<HHIIHH", code, channels, rate, rate * block, block, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(samples)) + bytes(samples)
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", len(body)) + body)
    return path


def long_wav(path, seconds, rate=44100):
    """A long stereo file, quick to make: one second of tone repeated."""
    second = bytearray()
    for n in range(rate):
        sample = int(0.3 * 32767 * math.sin(2 * math.pi * 330.0 * n / rate))
        second += struct.pack("<hh", sample, sample)
    data = bytes(second) * seconds
    with open(path, "wb") as out:
        fmt = struct.pack("<HHIIHH", 1, 2, rate, rate * 4, 4, 16)
        body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data))
        out.write(b"RIFF" + struct.pack("<I", len(body) + len(data)) + body)
        out.write(data)
    return path


def program_path(path):
    """A path as the program under test takes it (Z:\\... under wine)."""
    if not ARGS.wine:
        return path
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def base_env(config_dir):
    env = dict(os.environ)
    # UTF-8 arguments reach a Windows program as the UTF-16 they stand for only
    # under a UTF-8 locale.
    env["LC_ALL"] = "C.UTF-8"
    env["XDG_CONFIG_HOME"] = config_dir
    if ARGS.wine:
        # No display: --configure must fail at once rather than open a dialog
        # that nobody here can close (the prefix's server keeps its first display).
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        env.setdefault("WINEDEBUG", "-all")
        env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
    return env


class Program:
    """orvane-encode in one case's own folder with its own quality store."""

    def __init__(self, folder, exe=None):
        self.folder = folder
        self.exe = exe or ARGS.exe
        self.config = os.path.join(folder, "config")
        os.makedirs(self.config, exist_ok=True)
        # Its own temporary folder, where a run's quality store must not stay.
        self.tmp = os.path.join(folder, "tmp")
        os.makedirs(self.tmp, exist_ok=True)
        self.env = base_env(self.config)
        self.env["TMPDIR"] = self.tmp
        if ARGS.wine:
            # The wine prefix's registry outlives a case; start each from nothing stored.
            self.clear_store()

    def command(self, args):
        if ARGS.wine:
            return [ARGS.wine, self.exe] + args
        return [self.exe] + args

    def run(self, *args, stdin=subprocess.DEVNULL):
        result = subprocess.run(self.command(list(args)), cwd=self.folder, env=self.env, stdin=stdin,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        if ARGS.wine and result.returncode != 0 and not result.stdout and not result.stderr \
                and stdin == subprocess.DEVNULL:
            # The program never fails without a word (every failure is a line on
            # standard error); a silent failure under wine, seen once in many
            # runs on a loaded machine, is wine's own start. Say so, and try again.
            print("wine ended %r with status %d and no output; trying again" % (args, result.returncode))
            result = subprocess.run(self.command(list(args)), cwd=self.folder, env=self.env, stdin=stdin,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        out = result.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
        err = result.stderr.decode("utf-8", "replace").replace("\r\n", "\n")
        return result.returncode, out, err

    def ok(self, *args):
        code, out, err = self.run(*args)
        check(code == 0, "exit %d for %r: %s" % (code, args, err.strip()))
        return out

    def stored_row(self):
        """The stored quality row as the platform's own tools read it, or None."""
        if ARGS.wine:
            result = subprocess.run([ARGS.wine, "reg", "query", "HKCU\\Software\\Orvane", "/v", "encoder_mp3"],
                                    env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
            match = re.search(r"REG_DWORD\s+0x([0-9a-fA-F]+)", result.stdout.decode("utf-8", "replace"))
            return int(match.group(1), 16) if match else None
        path = os.path.join(self.config, "orvane", "registry.reg")
        if not os.path.exists(path):
            return None
        with open(path, encoding="utf-8", errors="replace") as f:
            match = re.search(r'"encoder_mp3"=dword:([0-9a-fA-F]{8})', f.read())
        return int(match.group(1), 16) if match else None

    def clear_store(self):
        if ARGS.wine:
            subprocess.run([ARGS.wine, "reg", "delete", "HKCU\\Software\\Orvane", "/f"], env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        else:
            shutil.rmtree(os.path.join(self.config, "orvane"), ignore_errors=True)


def decoded_frames(mp3):
    """Frames that mpg123 decodes from the file (gapless, as players do)."""
    result = subprocess.run(["mpg123", "-q", "-s", mp3], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    check(result.returncode == 0, "mpg123 failed on %s: %s" % (mp3, result.stderr.decode(errors="replace")))
    channels = mutagen.mp3.MP3(mp3).info.channels
    return len(result.stdout) // (2 * channels)


def ape_footer(path):
    """(version, tag size, item count, flags) of an APE footer in the last 32 bytes, or None."""
    with open(path, "rb") as f:
        f.seek(0, os.SEEK_END)
        size = f.tell()
        if size < 32:
            return None
        f.seek(size - 32)
        footer = f.read(32)
    if footer[:8] != b"APETAGEX":
        return None
    return struct.unpack("<IIII", footer[8:24])


def temporaries(folder):
    """The program's temporary outputs in folder."""
    return sorted(n for n in os.listdir(folder)
                  if re.fullmatch(r"\.orvane-encode-\d+-\d+\.mp3(\.orvane-new)?", n))


def wait_for_temporary(folder, size, seconds=60):
    """Waits until a temporary output in folder has grown past size bytes."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        for name in temporaries(folder):
            try:
                if os.path.getsize(os.path.join(folder, name)) > size:
                    return True
            except OSError:
                pass
        time.sleep(0.05)
    return False


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def new_folder(name):
    folder = tempfile.mkdtemp(prefix=name + "-", dir=ARGS.work)
    FOLDERS.append(folder)
    return folder


# ---------------------------------------------------------------- cases


def case_decode():
    """Every frame of the input comes back out of the decoder, for rows that keep the rate."""
    folder = new_folder("decode")
    p = Program(folder)
    rows = [
        # (file, frames, channels, rate, extra args)
        ("stereo.wav", 110250, 2, 44100, []),              # 2.5 s at the default row 25
        ("mono.wav", 66150, 1, 44100, []),                 # mono at row 25
        ("odd.wav", 88200 + 333, 2, 48000, ["--chunk-bytes", "4097"]),  # chunks not of whole frames
        ("ext.wav", 44100, 2, 44100, ["--chunk-bytes", "1000"]),  # extensible header, small chunks
        ("cbr.wav", 100000, 2, 44100, ["--set-quality", "8"]),  # CBR 128
    ]
    for name, frames, channels, rate, extra in rows:
        write_wav(os.path.join(folder, name), frames, channels, rate, extensible=name == "ext.wav")
        p.ok(*(extra + ["-q", program_path(os.path.join(folder, name))]))
        mp3 = os.path.join(folder, name[:-4] + ".mp3")
        if not check(os.path.exists(mp3), "no output for " + name):
            continue
        info = mutagen.mp3.MP3(mp3).info
        check(info.sample_rate == rate, "%s: rate %d, expected %d" % (name, info.sample_rate, rate))
        got = decoded_frames(mp3)
        check(got == frames, "%s: decodes to %d frames, the input has %d" % (name, got, frames))


# Stereo input stays stereo; which of the two stereo modes a row uses is the
# encoder's choice (LAME's own DLL picks plain stereo for some VBR rows).
STEREO_MODES = (mutagen.mp3.STEREO, mutagen.mp3.JOINTSTEREO)


def case_quality():
    """The stored row decides the stream: a CBR, a VBR level and two presets."""
    folder = new_folder("quality")
    p = Program(folder)
    p.clear_store()
    listing = p.ok("--list-qualities")
    lines = [l for l in listing.splitlines() if l.strip()]
    check(len(lines) == 28, "--list-qualities gives %d lines" % len(lines))
    marked = [l for l in lines if l.startswith("*")]
    check(marked == ["* 25  Preset Standard  -q 2 --preset standard (as row 21)"],
          "with nothing stored row 25 is in force: %r" % marked)
    check(lines[0] == "   0  CBR 32 kbps      -q 2 -b 32" and lines[14] == "  14  VBR Quality 9    -q 2 -V 9"
          and lines[21] == "  21  VBR Quality 2    -q 2 -V 2 (as row 25)"
          and lines[27] == "  27  Preset Insane    -q 2 --preset insane (as row 13)",
          "row texts: %r" % [lines[0], lines[14], lines[21], lines[27]])

    write_wav(os.path.join(folder, "in.wav"), 88200, 2)
    write_wav(os.path.join(folder, "mono.wav"), 88200, 1)
    rows = [
        # (row, input, bitrate mode, bitrate or None, channel modes, settings mutagen reads from the LAME header)
        (8, "in.wav", mutagen.mp3.BitrateMode.CBR, 128000, STEREO_MODES, "-b 128"),
        (8, "mono.wav", mutagen.mp3.BitrateMode.CBR, 128000, (mutagen.mp3.MONO,), "-b 128"),
        (18, "in.wav", mutagen.mp3.BitrateMode.VBR, None, STEREO_MODES, "-V 5"),
        (25, "in.wav", mutagen.mp3.BitrateMode.VBR, None, STEREO_MODES, "-V 2"),
        (25, "mono.wav", mutagen.mp3.BitrateMode.VBR, None, (mutagen.mp3.MONO,), "-V 2"),
        # Insane is a constant 320 kbps in LAME.
        (27, "in.wav", mutagen.mp3.BitrateMode.CBR, 320000, STEREO_MODES, "-b 320"),
    ]
    for row, name, mode, bitrate, channel_modes, settings in rows:
        out = p.ok("--set-quality", str(row), "-o", program_path(os.path.join(folder, "row%d" % row)),
                   program_path(os.path.join(folder, name)))
        check(("quality set to row %d" % row) in out, "no confirmation of row %d: %r" % (row, out))
        check(p.stored_row() == row, "row %d: the store holds %r" % (row, p.stored_row()))
        info = mutagen.mp3.MP3(os.path.join(folder, "row%d.mp3" % row)).info
        what = "row %d %s" % (row, name)
        check(info.bitrate_mode == mode, "%s: bitrate mode %r" % (what, info.bitrate_mode))
        if bitrate is not None:
            # mutagen derives the rate from the file's size; a CBR stream is within a kbps of it.
            check(abs(info.bitrate - bitrate) <= 1000, "%s: bitrate %d" % (what, info.bitrate))
        check(info.mode in channel_modes, "%s: channel mode %d" % (what, info.mode))
        check(info.sample_rate == 44100, "%s: sample rate %d" % (what, info.sample_rate))
        check(info.encoder_settings == settings, "%s: encoder settings %r" % (what, info.encoder_settings))
    # Low rows resample; the stream says so.
    p.ok("--set-quality", "0", "-o", program_path(os.path.join(folder, "row0")), program_path(os.path.join(folder, "in.wav")))
    info = mutagen.mp3.MP3(os.path.join(folder, "row0.mp3")).info
    check(abs(info.bitrate - 32000) <= 1000 and info.sample_rate < 44100,
          "row 0: %d bps at %d Hz" % (info.bitrate, info.sample_rate))
    marked = [l for l in p.ok("--list-qualities").splitlines() if l.startswith("*")]
    check(marked == ["*  0  CBR 32 kbps      -q 2 -b 32"], "after --set-quality 0: %r" % marked)


TAGS = [
    ("--title", "Title", "Orvane Sample"),
    ("--artist", "Artist", "Zoë Ørsted & Ñandú"),
    ("--album", "Album", "東京 Nights"),
    ("--genre", "Genre", "Ambient"),
    ("--year", "Year", "2024"),
    ("--comment", "Comment", "made with ♫ and 🎹"),  # a four-byte character too
]


def tag_args():
    args = []
    for option, _, value in TAGS:
        args += [option, value]
    return args


def case_tags():
    """The seven items, byte for byte, as the file's last bytes; none with --no-tags."""
    folder = new_folder("tags")
    p = Program(folder)
    wav = write_wav(os.path.join(folder, "in.wav"), 44100, 2)
    p.ok(*(tag_args() + ["--track", "7", "-q", program_path(wav)]))
    mp3 = os.path.join(folder, "in.mp3")
    tag = mutagen.apev2.APEv2(mp3)
    expected = {item: value for _, item, value in TAGS}
    expected["Track"] = "7"
    got = {key: tag[key].value for key in tag.keys()}
    check(got == expected, "tag items %r, expected %r" % (got, expected))
    for key in tag.keys():
        check(tag[key].kind == mutagen.apev2.TEXT, "item %s is not text" % key)
    footer = ape_footer(mp3)
    if check(footer is not None, "the file does not end in an APE footer"):
        version, size, count, flags = footer
        check(version == 2000 and count == 7, "footer version %d, %d items" % (version, count))
        # Header and footer present: FFmpeg steps over a tag only with its header.
        check(flags == 0xC0000000, "footer flags %#x, not header and footer present" % flags)
        with open(mp3, "rb") as f:
            data = f.read()
        # The stream ends right where the tag starts: an MPEG frame sync, not an ID3v1 block.
        check(data[-size - 128:-size - 125] != b"TAG", "an ID3v1 block sits before the APE tag")
    if ARGS.tags_exe:
        result = subprocess.run(([] if not ARGS.wine else [ARGS.wine]) + [ARGS.tags_exe, "show", "--json", program_path(mp3)],
                                env=p.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        check(result.returncode == 0, "orvane-tags failed: %s" % result.stderr.decode(errors="replace"))
        try:
            shown = json.loads(result.stdout.decode("utf-8"))
            items = {item["name"]: bytes.fromhex(item["hex"]) for item in shown["items"]}
        except (ValueError, KeyError, TypeError) as error:
            check(False, "orvane-tags printed no readable JSON: %s" % error)
            items = {}
        # The raw bytes: our own reader must find exactly what was put.
        for _, item, value in TAGS:
            check(items.get(item) == value.encode("utf-8"), "orvane-tags reads %s as %r" % (item, items.get(item)))
        check(items.get("Track") == b"7", "orvane-tags reads Track as %r" % items.get("Track"))

    # Empty texts put no item; negative track numbers keep their sign.
    p.ok("--title", "", "--track", "-3", "-q", "-o", program_path(os.path.join(folder, "sparse")), program_path(wav))
    sparse = mutagen.apev2.APEv2(os.path.join(folder, "sparse.mp3"))
    check(dict((k, sparse[k].value) for k in sparse.keys()) == {"Track": "-3"},
          "sparse tag: %r" % dict((k, sparse[k].value) for k in sparse.keys()))

    # No tag option: no tag at all, and --no-tags says the same.
    for name, extra in (("plain", []), ("bare", ["--no-tags"])):
        p.ok(*(extra + ["-q", "-o", program_path(os.path.join(folder, name)), program_path(wav)]))
        check(ape_footer(os.path.join(folder, name + ".mp3")) is None, "%s: an APE tag was written" % name)
    # Texts that fit every file apply to all; a number the user did not give is not invented.
    many = [write_wav(os.path.join(folder, "m%d.wav" % i), 4410, 2) for i in range(2)]
    p.ok("--artist", "A", "--year", "1999", "-q", *[program_path(m) for m in many])
    for m in many:
        tag = mutagen.apev2.APEv2(m[:-4] + ".mp3")
        got = dict((k, tag[k].value) for k in tag.keys())
        check(got == {"Artist": "A", "Year": "1999"}, "%s: tag %r" % (m, got))
    for option in ("--title", "--track"):
        code, _, err = p.run(option, "1", "-q", *[program_path(m) for m in many])
        check(code == 2 and ("%s names one track, but 2 inputs" % option) in err, "%s with two inputs: %d %r" % (option, code, err))
    bare = os.path.join(folder, "bare.mp3")
    try:
        mutagen.apev2.APEv2(bare)
        check(False, "mutagen finds an APE tag in the --no-tags file")
    except mutagen.apev2.APENoHeaderError:
        pass
    check(decoded_frames(bare) == 44100, "the untagged file decodes to %d frames" % decoded_frames(bare))


def case_paths():
    """Names beyond ASCII: in the ANSI code page they work; outside it they are refused clearly."""
    folder = new_folder("paths")
    p = Program(folder)
    wav = write_wav(os.path.join(folder, "Café ünï.wav"), 22050, 2)
    out = p.ok("--title", "t", program_path(wav))
    mp3 = os.path.join(folder, "Café ünï.mp3")
    check(os.path.exists(mp3), "no output named after the input: %r" % os.listdir(folder))
    if os.path.exists(mp3):
        check(ape_footer(mp3) is not None, "the output with a non-ASCII name has no tag")
        check(decoded_frames(mp3) == 22050, "the output with a non-ASCII name does not decode whole")
    check("Café ünï.mp3" in out, "the summary names the output: %r" % out)

    # Several inputs into one folder.
    outdir = os.path.join(folder, "out")
    os.makedirs(outdir)
    a = write_wav(os.path.join(folder, "a.wav"), 4410, 1)
    b = write_wav(os.path.join(folder, "b.wav"), 4410, 2)
    p.ok("-q", "-o", program_path(outdir), program_path(a), program_path(b))
    check(sorted(os.listdir(outdir)) == ["a.mp3", "b.mp3"], "folder output: %r" % os.listdir(outdir))

    # A file name the ANSI code page cannot hold: the plug-in is handed only the short temporary
    # name, and the rename gives the file its own name, on Windows too.
    cjk = write_wav(os.path.join(folder, "東京.wav"), 4410, 2)
    code, out, err = p.run("-q", program_path(cjk))
    check(code == 0 and os.path.exists(os.path.join(folder, "東京.mp3")), "a CJK output name: %d %r" % (code, err))
    # A folder that the code page cannot hold works too: the plug-in runs in it and is handed only
    # the temporary's name.
    cjk_dir = os.path.join(folder, "大阪")
    os.makedirs(cjk_dir)
    code, out, err = p.run("-q", "--artist", "A", "-o", program_path(os.path.join(cjk_dir, "x.mp3")), program_path(a))
    x = os.path.join(cjk_dir, "x.mp3")
    check(code == 0 and os.path.exists(x), "a CJK folder: %d %r" % (code, err))
    if os.path.exists(x):
        check(mutagen.apev2.APEv2(x)["Artist"][0] == "A" and decoded_frames(x) == 4410,
              "the output in a CJK folder is not whole")


def case_emoji_names():
    """Names with a character beyond U+FFFF: an input and an output folder named with one are encoded, tagged and
    measured, on Windows too, where the plug-in is handed only the temporary's bare name in the output's folder."""
    folder = new_folder("emoji")
    p = Program(folder)
    wav = write_wav(os.path.join(folder, "\U0001F3B5 song.wav"), 22050, 2)
    plain = write_wav(os.path.join(folder, "plain.wav"), 4410, 1)
    outdir = os.path.join(folder, "\U0001F3B5 out")
    os.makedirs(outdir)
    # Beside the input, named after it; its tag and its gain are written to it.
    out = p.ok("--title", "A\U0001F3B5B", "--replaygain", "track", program_path(wav))
    mp3 = os.path.join(folder, "\U0001F3B5 song.mp3")
    check(os.path.exists(mp3), "no output named after the emoji input: %r" % os.listdir(folder))
    if os.path.exists(mp3):
        check(decoded_frames(mp3) == 22050, "the emoji-named output does not decode whole")
        items = ape_texts(mp3)
        check(sorted(items) == ["REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "Title"] and
              items["Title"] == "A\U0001F3B5B", "the emoji-named output's tag: %r" % items)
    check("\U0001F3B5 song.mp3" in out, "the summary names the output: %r" % out)

    # Into a folder named with an emoji, from two inputs; no Track item is left.
    p.ok("-q", "--artist", "\U0001F3B5", "-o", program_path(outdir), program_path(wav), program_path(plain))
    check(sorted(os.listdir(outdir)) == ["plain.mp3", "\U0001F3B5 song.mp3"], "emoji folder: %r" % os.listdir(outdir))
    for name, frames in (("plain.mp3", 4410), ("\U0001F3B5 song.mp3", 22050)):
        path = os.path.join(outdir, name)
        if not os.path.exists(path):
            continue
        check(decoded_frames(path) == frames, "%s in the emoji folder does not decode whole" % name)
        check(ape_texts(path) == {"Artist": "\U0001F3B5"}, "%s in the emoji folder: %r" % (name, ape_texts(path)))

    # A Japanese name (outside code page 1252 too): both kinds of tag, read back by mutagen.
    japanese = write_wav(os.path.join(folder, "\u65e5\u672c\u8a9e\u306e\u6b4c.wav"), 4410, 2)
    p.ok("-q", "--title", "\u6b4c", "--artist", "\U0001F3B5", program_path(japanese))
    jmp3 = japanese[:-4] + ".mp3"
    if check(os.path.exists(jmp3), "no output named after the Japanese input: %r" % os.listdir(folder)):
        check(decoded_frames(jmp3) == 4410, "the Japanese-named output does not decode whole")
        check(ape_texts(jmp3) == {"Title": "\u6b4c", "Artist": "\U0001F3B5"}, "its APE tag: %r" % ape_texts(jmp3))
        frames = mutagen.id3.ID3(jmp3)
        check(str(frames.get("TIT2")) == "\u6b4c" and str(frames.get("TPE1")) == "\U0001F3B5",
              "its ID3v2 tag: %r" % frames.pprint())
    if ARGS.tags_exe and os.path.exists(mp3):
        # Measured again by orvane-tags, which opens the MP3 for decoding by its name.
        code, shown, err = tags_tool(p, "gain", program_path(mp3))
        check(code == 0 and ape_texts(mp3).get("REPLAYGAIN_TRACK_GAIN") is not None,
              "orvane-tags gain on the emoji-named file: %d %r" % (code, err))


def expect_exit(p, want, pattern, *args):
    code, out, err = p.run(*args)
    lines = [l for l in err.splitlines() if l]
    ok = check(code == want, "exit %d (expected %d) for %r: %r" % (code, want, args, err))
    if ok and want == 1:
        # One line that says what went wrong, and nothing on the normal output.
        check(len(lines) == 1 and lines[0].startswith("orvane-encode: "), "not one error line: %r" % err)
    check(re.search(pattern, err) is not None, "message %r does not match %r" % (err, pattern))
    return err


def case_errors():
    """Exit 1 with one clear line for bad inputs and a broken installation; 2 for bad usage."""
    folder = new_folder("errors")
    p = Program(folder)
    pp = lambda name: program_path(os.path.join(folder, name))
    good = write_wav(os.path.join(folder, "good.wav"), 4410, 2)
    with open(os.path.join(folder, "notes.wav"), "w") as f:
        f.write("these are not samples\n")
    write_wav(os.path.join(folder, "deep.wav"), 100, 2, bits=24)
    write_wav(os.path.join(folder, "three.wav"), 100, 3)
    write_wav(os.path.join(folder, "float.wav"), 100, 2, bits=32, code=3)
    write_wav(os.path.join(folder, "extfloat.wav"), 100, 2, bits=32, code=3, extensible=True)

    expect_exit(p, 1, r"missing\.wav: no such file", pp("missing.wav"))
    expect_exit(p, 1, r"not an audio file that can be read", pp("notes.wav"))
    expect_exit(p, 1, r"channel count: 3", "--no-downmix", pp("three.wav"))
    refused = ["missing.wav", "notes.wav", "three.wav"]
    with open(os.path.join(folder, "ulaw.wav"), "wb") as f:
        fmt = struct.pack("<HHIIHH", 7, 1, 8000, 8000, 1, 8)
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + 16 + 8 + 100) + b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt
                + b"data" + struct.pack("<I", 100) + bytes(100))
    # libsndfile decodes it, so it is encoded.
    p.ok("-q", pp("ulaw.wav"))
    check(os.path.exists(os.path.join(folder, "ulaw.mp3")), "the u-law WAV was not encoded")
    expect_exit(p, 1, r"the folder .*nowhere.* does not exist", "-o", pp("nowhere/x"), good)
    for name in refused:
        check(not os.path.exists(os.path.join(folder, name[:-4] + ".mp3")), "an output was left for " + name)

    # Plug-ins that cannot serve.
    expect_exit(p, 1, r"plug-in .* not found", "--plugin", pp("nothing.dll"), good)
    expect_exit(p, 1, r"cannot load the plug-in", "--plugin", pp("notes.wav"), good)
    exe_dir = os.path.dirname(ARGS.exe)
    encoder_lib = os.path.join(exe_dir, "lame_enc.dll" if ARGS.wine else "liblame_enc.so")
    expect_exit(p, 1, r"not an Orvane encoder plug-in \(it has no export QueryEncoder\)",
                "--plugin", program_path(encoder_lib), good)
    # The program and its plug-in without the encoder library beside them.
    lonely = os.path.join(folder, "lonely")
    os.makedirs(lonely)
    plugin_name = "orvane_mp3.dll" if ARGS.wine else "orvane_mp3.so"
    shutil.copy(ARGS.exe, lonely)
    shutil.copy(os.path.join(exe_dir, plugin_name), lonely)
    alone = Program(folder, exe=os.path.join(lonely, os.path.basename(ARGS.exe)))
    expect_exit(alone, 1, r"cannot load the encoder library", good)
    code, out, err = alone.run("--version")
    check(code == 0 and re.search(r"^encoder library: not found \(the plug-in cannot load it", out, re.M),
          "--version without the encoder library: %d %r %r" % (code, out, err))
    check(not os.path.exists(os.path.join(folder, "good.mp3")), "an output was left without an encoder")

    # Several inputs: the good ones are still encoded, the status tells of the bad one.
    code, _, err = p.run("-q", good, pp("notes.wav"))
    check(code == 1 and os.path.exists(os.path.join(folder, "good.mp3")), "mixed inputs: %d %r" % (code, err))

    for args in ([], ["--bogus", good], ["--set-quality", "28"], ["--set-quality", "x"], ["--chunk-bytes", "0", good],
                 ["-o", pp("one"), good, good], ["--no-tags", "--title", "t", good], ["--track", "1.5", good], [good, "-o"],
                 ["-", good], ["-b", "100", good], [good, good, pp("out.mp3")]):
        err = expect_exit(p, 2, r"orvane-encode: ", *args)
        check("--help" in err, "%r: a usage error does not point at --help: %r" % (args, err))
    check(p.stored_row() is None, "a refused --set-quality stored something")


def case_version():
    folder = new_folder("version")
    p = Program(folder)
    plugin_name = "orvane_mp3.dll" if ARGS.wine else "orvane_mp3.so"
    out = p.ok("--version")
    lines = out.splitlines()
    check(len(lines) == 4, "--version printed %r" % out)
    program = re.fullmatch(r"orvane-encode (\d+\.\d+\.\d+)", lines[0])
    check(program is not None, "--version's first line: %r" % lines[0])
    version = program.group(1)
    # The plug-in built with the program carries the same version, and is the one beside it.
    plugin = re.fullmatch(r"plug-in: orvane_mp3 (\S+) \((.*)\)", lines[1])
    check(plugin is not None and plugin.group(1) == version, "--version's plug-in line: %r" % lines[1])
    check(re.split(r"[\\/]", plugin.group(2))[-1] == plugin_name, "the plug-in's path: %r" % lines[1])
    check(re.fullmatch(r"encoder library: LAME \d+\.\d{2,}", lines[2]) is not None,
          "--version's encoder line: %r" % lines[2])
    check(lines[3].startswith("Copyright (c) 2026 The Orvane developers; MIT licence"),
          "--version's licence line: %r" % lines[3])

    # The plug-in's version is read from the module found, not the program's own: a copy
    # whose mark says another version is reported with that version.
    exe_dir = os.path.dirname(ARGS.exe)
    marked = os.path.join(folder, "marked")
    os.makedirs(marked)
    shutil.copy(ARGS.exe, marked)
    for name in os.listdir(exe_dir):
        if name.startswith(("orvane_mp3.", "lame_enc.", "liblame_enc.")):
            shutil.copy(os.path.join(exe_dir, name), marked)
    with open(os.path.join(marked, plugin_name), "rb") as f:
        module = f.read()
    mark = b"@(#)orvane_mp3 " + version.encode() + b"\0"
    # Debug information may repeat the mark: every copy is changed.
    check(module.count(mark) >= 1, "the plug-in carries no version mark")
    other = re.sub(r"\d", "7", version)
    with open(os.path.join(marked, plugin_name), "wb") as f:
        f.write(module.replace(mark, b"@(#)orvane_mp3 " + other.encode() + b"\0"))
    out = Program(folder, exe=os.path.join(marked, os.path.basename(ARGS.exe))).ok("--version")
    check(out.splitlines()[1].startswith("plug-in: orvane_mp3 %s (" % other), "a re-marked plug-in: %r" % out)

    # Without the plug-in it still answers, and says where it looked.
    bare = os.path.join(folder, "bare")
    os.makedirs(bare)
    shutil.copy(ARGS.exe, bare)
    code, out, err = Program(folder, exe=os.path.join(bare, os.path.basename(ARGS.exe))).run("--version")
    lines = out.splitlines()
    check(code == 0 and len(lines) == 4 and lines[0] == "orvane-encode " + version and "MIT licence" in lines[3],
          "--version without the plug-in: %d %r %r" % (code, out, err))
    check(re.fullmatch(r"plug-in: not found \(looked for .*%s: .*\)" % re.escape(plugin_name), lines[1])
          is not None, "the missing plug-in's line: %r" % lines[1])
    check(lines[2] == "encoder library: not known without the plug-in", "encoder line: %r" % lines[2])
    out = p.ok("--help")
    check(out.startswith("usage: orvane-encode"), "--help printed %r" % out[:60])


def run_in_pty(argv, env, cwd, keys=b"", settle=1.0, columns=80, rows=24, signal_after=None):
    """Runs argv with a terminal of columns x rows as its standard input and output; returns
    (status, all output). signal_after=(seconds, signal) sends the signal to the program then."""
    import fcntl
    import pty
    import termios

    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    proc = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, env=env, cwd=cwd, close_fds=True)
    os.close(slave)
    output = b""
    deadline = time.time() + 120
    sent = False
    signalled = False
    start = time.time()
    while True:
        if not sent and keys and time.time() - start > settle:
            for key in ([keys] if isinstance(keys, bytes) else keys):
                os.write(master, key)
                time.sleep(0.3)
            sent = True
        if signal_after and not signalled and time.time() - start > signal_after[0]:
            proc.send_signal(signal_after[1])
            signalled = True
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                break
            output += chunk
        elif proc.poll() is not None:
            break
        if time.time() > deadline:
            proc.kill()
            break
    proc.wait()
    os.close(master)
    return proc.returncode, output.decode("utf-8", "replace")


def case_configure():
    """--configure runs the plug-in's dialog; OK stores the row; without a terminal it reports failure."""
    folder = new_folder("configure")
    p = Program(folder)
    p.ok("--set-quality", "4")
    code, out, err = p.run("--configure")
    check(code == 1, "--configure without a terminal: exit %d" % code)
    check(out == "" and len(err.splitlines()) == 1 and "could not be shown" in err, "--configure output %r %r" % (out, err))
    check(p.stored_row() == 4, "a dialog that never opened changed the store")
    if ARGS.wine:
        if ARGS.dialog_driver:
            configure_under_wine(p)
        return
    # Type row 9 and press Enter (OK), in a terminal of 60 columns.
    code, out = run_in_pty(p.command(["--configure"]), p.env, folder, keys=b"9\r", columns=60, rows=24)
    check(code == 0, "--configure in a terminal: exit %d, %r" % (code, out[-300:]))
    check("LAME Configuration" in out and "Encoder Settings" in out, "the dialog was not drawn")
    check("Configure returned" not in out and after_dialog(out) == "", "after OK it printed %r" % after_dialog(out))
    check(p.stored_row() == 9, "OK stored %r" % p.stored_row())
    check(widest_line(out) <= 60, "a line of %d columns in a 60-column terminal" % widest_line(out))
    # Move down and press Escape (Cancel): nothing changes.
    code, out = run_in_pty(p.command(["--configure"]), p.env, folder, keys=b"\x1b[B\x1b")
    check(code == 0 and after_dialog(out) == "", "after Cancel: %d %r" % (code, out[-200:]))
    check(p.stored_row() == 9, "Cancel changed the store to %r" % p.stored_row())
    # Tab to Cancel, then Enter presses it.
    code, out = run_in_pty(p.command(["--configure"]), p.env, folder, keys=b"3\t\r")
    check(code == 0 and p.stored_row() == 9, "Tab, Enter on Cancel: %d, the store holds %r" % (code, p.stored_row()))
    # Tab to Cancel, on to the list, on to OK: Enter stores.
    code, out = run_in_pty(p.command(["--configure"]), p.env, folder, keys=b"3\t\t\t\r")
    check(code == 0 and p.stored_row() == 3, "Tab round to OK: %d, the store holds %r" % (code, p.stored_row()))


def after_dialog(out):
    """What the program printed once the dialog's screen was left."""
    leave = out.rfind("\x1b[?1049l")
    return out[leave + len("\x1b[?1049l"):].strip() if leave >= 0 else out


def widest_line(out):
    """The widest line the dialog drew: text between cursor moves, escapes not counted."""
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "\n", out)
    return max((len(line) for line in text.replace("\r", "\n").split("\n")), default=0)


def start_xvfb():
    """A virtual display on a free number; returns (process, display name)."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                             "-noreset"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], 30)
        chunk = os.read(read_end, 16) if ready else b""
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def stop_wineserver(env):
    # The prefix's server keeps the display it started with; a fresh one takes the new one.
    subprocess.run([ARGS.wineserver, "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    subprocess.run([ARGS.wineserver, "-w"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


def configure_under_wine(p):
    """The real dialog from the DLL's resources, opened by orvane-encode and answered by a driver program."""
    stop_wineserver(p.env)
    xvfb, display = start_xvfb()
    no_display = p.env
    env = dict(p.env)
    env["DISPLAY"] = display
    # Every wine process on this server needs the display while it runs, the
    # registry reads included: one started without it spoils the session.
    p.env = env
    try:
        check(display != ":", "Xvfb gave no display")
        for answer, want_row, want_code, shown in (("9", 9, 0, "rows 28 selected 4 CBR 64 kbps"),
                                                   ("cancel", 9, 0, "rows 28 selected 9 CBR 160 kbps")):
            host = subprocess.Popen([ARGS.wine, ARGS.exe, "--configure"], cwd=p.folder, env=env,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            driver = subprocess.run([ARGS.wine, ARGS.dialog_driver, answer], cwd=p.folder, env=env,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
            try:
                out, err = host.communicate(timeout=60)
            except subprocess.TimeoutExpired:
                host.kill()
                out, err = host.communicate()
            out = out.decode("utf-8", "replace").replace("\r\n", "\n")
            said = driver.stdout.decode("utf-8", "replace").strip()
            check(driver.returncode == 0, "the dialog driver found no dialog: %r" % driver.stderr.decode(errors="replace"))
            check(said == shown, "%s: the dialog showed %r, expected %r" % (answer, said, shown))
            check(host.returncode == want_code, "%s: --configure exit %r, %r" % (answer, host.returncode, err))
            check(out.strip() == "", "%s: printed %r" % (answer, out))
            check(p.stored_row() == want_row, "%s: the store holds %r" % (answer, p.stored_row()))
    finally:
        stop_wineserver(p.env)
        p.env = no_display
        xvfb.kill()
        xvfb.wait()
    # The next run encodes with the row chosen in the dialog: CBR 160.
    wav = write_wav(os.path.join(p.folder, "after.wav"), 44100, 2)
    p.ok("-q", program_path(wav))
    info = mutagen.mp3.MP3(os.path.join(p.folder, "after.mp3")).info
    check(info.bitrate_mode == mutagen.mp3.BitrateMode.CBR and abs(info.bitrate - 160000) <= 1000,
          "after choosing row 9: %r %d" % (info.bitrate_mode, info.bitrate))


def case_progress():
    """A long file shows a progress line on a terminal, none with -q or without a terminal."""
    folder = new_folder("progress")
    p = Program(folder)
    wav = long_wav(os.path.join(folder, "long.wav"), 150)
    code, out = run_in_pty(p.command([program_path(wav)]), p.env, folder)
    check(code == 0, "long encode in a terminal: exit %d" % code)
    check(re.search(r"long\.wav: +\d+% at \d+\.\dx real time, \d+:\d\d elapsed, ETA \d+:\d\d", out) is not None,
          "no progress line: %r" % out[-300:])
    # A batch counts its files.
    copy = os.path.join(folder, "copy.wav")
    shutil.copy(wav, copy)
    outdir = os.path.join(folder, "batch")
    os.makedirs(outdir)
    for jobs in ("1", "2"):
        code, out = run_in_pty(p.command(["-j", jobs, "-o", program_path(outdir), program_path(wav), program_path(copy)]),
                               p.env, folder)
        check(code == 0 and re.search(r"[01] of 2 files done, +\d+% at \d+\.\dx real time, \d+:\d\d elapsed, ETA", out),
              "-j %s: no batch progress line: %r" % (jobs, out[-300:]))
        check(len(re.findall(r"\.wav -> .*\.mp3: ", out)) == 2, "-j %s: summaries %r" % (jobs, out[-300:]))
    code, out = run_in_pty(p.command(["-q", "-o", program_path(os.path.join(folder, "quiet")), program_path(wav)]),
                           p.env, folder)
    check(code == 0 and out.strip() == "", "-q printed %r" % out[-300:])
    code, out, err = p.run("-o", program_path(os.path.join(folder, "piped")), program_path(wav))
    check(code == 0 and err == "", "without a terminal stderr got %r" % err[-300:])


def store_snapshot(p):
    """The user's stored choice as bytes that must not change: the .reg file, or the registry key's export."""
    if ARGS.wine:
        result = subprocess.run([ARGS.wine, "reg", "query", "HKCU\\Software", "/s"], env=p.env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
        return result.stdout
    path = os.path.join(p.config, "orvane", "registry.reg")
    with open(path, "rb") as f:
        return f.read()


def case_run_quality():
    """-V, -b, --preset and --quality pick a row for one run; the stored choice stays byte for byte."""
    folder = new_folder("run_quality")
    p = Program(folder)
    p.ok("--set-quality", "4")  # CBR 64 stored
    before = store_snapshot(p)
    wav = write_wav(os.path.join(folder, "in.wav"), 88200, 2)
    rows = [
        # (options, row, bitrate mode, bitrate or None, settings mutagen reads from the LAME header)
        (["-V", "2"], 21, mutagen.mp3.BitrateMode.VBR, None, "-V 2"),
        (["-V0"], 23, mutagen.mp3.BitrateMode.VBR, None, "-V 0"),
        (["-b", "192"], 10, mutagen.mp3.BitrateMode.CBR, 192000, "-b 192"),
        (["--preset", "insane"], 27, mutagen.mp3.BitrateMode.CBR, 320000, "-b 320"),
        (["--preset", "medium"], 24, mutagen.mp3.BitrateMode.VBR, None, "-V 4"),
        (["--quality", "8"], 8, mutagen.mp3.BitrateMode.CBR, 128000, "-b 128"),
    ]
    for options, row, mode, bitrate, settings in rows:
        name = "row%d" % row
        out = p.ok(*(options + ["-o", program_path(os.path.join(folder, name + ".mp3")), program_path(wav)]))
        check(("row %d (" % row) in out, "%r: the summary does not name row %d: %r" % (options, row, out))
        info = mutagen.mp3.MP3(os.path.join(folder, name + ".mp3")).info
        check(info.bitrate_mode == mode, "%r: bitrate mode %r" % (options, info.bitrate_mode))
        if bitrate is not None:
            check(abs(info.bitrate - bitrate) <= 1000, "%r: bitrate %d" % (options, info.bitrate))
        check(info.encoder_settings == settings, "%r: encoder settings %r" % (options, info.encoder_settings))
        check(store_snapshot(p) == before, "%r changed the stored choice" % options)
    # Several files at once, each worker with the run's row.
    many = [write_wav(os.path.join(folder, "m%d.wav" % i), 22050, 2) for i in range(3)]
    out = p.ok("-j", "2", "-b", "256", *[program_path(m) for m in many])
    for m in many:
        info = mutagen.mp3.MP3(m[:-4] + ".mp3").info
        check(abs(info.bitrate - 256000) <= 1000, "%s with -j 2 -b 256: bitrate %d" % (m, info.bitrate))
    check(out.count("row 12 (CBR 256 kbps, as lame -q 2 -b 256)") == 3, "-j 2 summaries: %r" % out)
    check(store_snapshot(p) == before, "-j 2 with -b changed the stored choice")
    # Without an option the stored row is in force, as before.
    out = p.ok("-o", program_path(os.path.join(folder, "stored.mp3")), program_path(wav))
    info = mutagen.mp3.MP3(os.path.join(folder, "stored.mp3")).info
    check(abs(info.bitrate - 64000) <= 1000 and "row 4 (CBR 64 kbps, as lame -q 2 -b 64)" in out, "the stored row: %d %r" % (info.bitrate, out))
    check(p.stored_row() == 4, "the store holds %r" % p.stored_row())
    err = expect_exit(p, 2, r"-b takes one of the constant bitrates 32, 40, .* 320", "-b", "100", program_path(wav))
    check("--help" in err, "a usage error does not point at --help: %r" % err)
    if ARGS.wine:
        listing = subprocess.run([ARGS.wine, "reg", "query", "HKCU\\Software"], env=p.env, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, timeout=120).stdout.decode("utf-8", "replace")
        check("orvane-encode run" not in listing, "a run's key was left in the registry: %r" % listing)
    else:
        check(not [n for n in os.listdir(p.tmp) if n.startswith("orvane-encode-")], "a run's store was left behind")


def case_names():
    """IN OUT.mp3 and -o NAME.mp3 write exactly that name; -o - and a stray second name are usage errors."""
    folder = new_folder("names")
    p = Program(folder)
    pp = lambda name: program_path(os.path.join(folder, name))
    wav = write_wav(os.path.join(folder, "in.wav"), 22050, 2)
    p.ok("-q", pp("in.wav"), pp("out.mp3"))
    check(sorted(os.listdir(folder)) == ["config", "in.wav", "out.mp3", "tmp"], "IN OUT.mp3 gave %r" % os.listdir(folder))
    p.ok("-q", "-o", pp("named.mp3"), wav)
    p.ok("-q", "-o", pp("plain"), wav)
    names = sorted(n for n in os.listdir(folder) if n.endswith(".mp3"))
    check(names == ["named.mp3", "out.mp3", "plain.mp3"], "outputs %r" % names)
    for name in names:
        check(decoded_frames(os.path.join(folder, name)) == 22050, "%s does not decode whole" % name)
    expect_exit(p, 2, r"- \(standard input\) can only be the one input", "-", wav)
    expect_exit(p, 2, r"out2\.mp3 names one output, but 2 inputs", wav, wav, pp("out2.mp3"))
    expect_exit(p, 2, r"named twice", wav, pp("a.mp3"), "-o", pp("b.mp3"))
    check(not [n for n in os.listdir(folder) if n in ("out2.mp3", "a.mp3", "b.mp3", "-.mp3")],
          "a refused command wrote %r" % os.listdir(folder))


def write_float_wav(path, frames, rate=44100, gain=0.3):
    """A stereo 32-bit float WAV of a tone at the given peak."""
    data = b"".join(struct.pack("<ff", gain * math.sin(2 * math.pi * 440 * n / rate),
                                gain * math.sin(2 * math.pi * 660 * n / rate)) for n in range(frames))
    fmt = struct.pack("<HHIIHH", 3, 2, rate, rate * 8, 8, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
    return path


def write_tone(path, frames, bits, rate=44100):
    """A stereo PCM WAV of 16 or 24 bits holding the same tone."""
    width = bits // 8
    scale = (1 << (bits - 1)) - 1
    samples = bytearray()
    for n in range(frames):
        value = int(0.3 * scale * math.sin(2 * math.pi * 440 * n / rate))
        samples += struct.pack("<i", value)[:width] * 2
    fmt = struct.pack("<HHIIHH", 1, 2, rate, rate * 2 * width, 2 * width, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(samples)) + bytes(samples)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
    return path


def case_inputs():
    """24-bit and float WAV, FLAC and AIFF decode to the input's sample count; float beyond full scale is said."""
    folder = new_folder("inputs")
    p = Program(folder)
    deep = write_tone(os.path.join(folder, "deep.wav"), 70000, 24)
    plain = write_tone(os.path.join(folder, "plain.wav"), 70000, 16)
    flac24 = os.path.join(folder, "deep.flac")
    flac16 = os.path.join(folder, "plain.flac")
    for source, target in ((deep, flac24), (plain, flac16)):
        subprocess.run(["flac", "-s", "-f", "-o", target, source], check=True, timeout=120, stderr=subprocess.DEVNULL)
    aiff = os.path.join(folder, "tone.aiff")
    # AIFF is big-endian: the same samples byte-swapped, in FORM/COMM/SSND.
    with open(plain, "rb") as f:
        pcm = f.read()[44:]
    swapped = b"".join(pcm[i + 1:i + 2] + pcm[i:i + 1] for i in range(0, len(pcm), 2))
    rate80 = b"\x40\x0e\xac\x44" + bytes(6)  # 44100 as an 80-bit float
    comm = struct.pack(">hIh", 2, 70000, 16) + rate80
    ssnd = struct.pack(">II", 0, 0) + swapped
    body = b"AIFF" + b"COMM" + struct.pack(">I", len(comm)) + comm + b"SSND" + struct.pack(">I", len(ssnd)) + ssnd
    with open(aiff, "wb") as f:
        f.write(b"FORM" + struct.pack(">I", len(body)) + body)
    floaty = write_float_wav(os.path.join(folder, "float.wav"), 70000)
    for source in (deep, flac24, flac16, aiff, floaty):
        out = p.ok(program_path(source), "-o", program_path(source + ".mp3"))
        check(decoded_frames(source + ".mp3") == 70000,
              "%s decodes to %d frames, the input has 70000" % (source, decoded_frames(source + ".mp3")))
        check("0:01.59" in out, "%s: summary %r" % (source, out))
    # The 24-bit file sounds as its 16-bit twin: the decoded streams match
    # closely (dither differs by a step or so; the encoder makes the rest).
    p.ok(program_path(plain), "-o", program_path(plain + ".mp3"))
    a = decoded_samples(deep + ".mp3")
    b = decoded_samples(plain + ".mp3")
    worst = max(abs(x - y) for x, y in zip(a, b))
    check(len(a) == len(b) and worst < 200, "24-bit and 16-bit encodes differ by up to %d" % worst)
    loud = write_float_wav(os.path.join(folder, "loud.wav"), 44100, gain=1.5)
    code, out, err = p.run(program_path(loud))
    warnings = [l for l in err.splitlines() if "clipped" in l]
    check(code == 0 and len(warnings) == 1 and re.search(r"loud\.wav: \d+ sample\(s\) above full scale were clipped",
                                                         warnings[0]), "loud float: %d %r" % (code, err))


def decoded_samples(mp3):
    result = subprocess.run(["mpg123", "-q", "-s", mp3], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    data = result.stdout
    return struct.unpack("<%dh" % (len(data) // 2), data[:len(data) // 2 * 2])


def case_parallel():
    """-j 2 on four files: four sample-exact files, one summary each, a failure named and counted."""
    folder = new_folder("parallel")
    p = Program(folder)
    lengths = [44100 * 3 + 17, 44100 * 2, 30000, 44100 * 4 + 1]
    wavs = [write_wav(os.path.join(folder, "f%d.wav" % i), n, 2 if i % 2 == 0 else 1) for i, n in enumerate(lengths)]
    outdir = os.path.join(folder, "out")
    os.makedirs(outdir)
    out = p.ok("-j", "2", "-o", program_path(outdir), *[program_path(w) for w in wavs])
    summaries = [l for l in out.splitlines() if " -> " in l]
    check(len(summaries) == 4, "%d summary lines: %r" % (len(summaries), out))
    for i, n in enumerate(lengths):
        mp3 = os.path.join(outdir, "f%d.mp3" % i)
        got = decoded_frames(mp3) if os.path.exists(mp3) else -1
        check(got == n, "f%d.mp3 decodes to %d frames, the input has %d" % (i, got, n))
        check(ape_footer(mp3) is None if os.path.exists(mp3) else True, "f%d.mp3 got a tag" % i)
    with open(os.path.join(folder, "bad.wav"), "w") as f:
        f.write("no audio\n")
    code, out, err = p.run("-j", "2", "-q", "-o", program_path(outdir), program_path(wavs[0]),
                           program_path(os.path.join(folder, "bad.wav")), program_path(wavs[2]))
    check(code == 1, "a failed file in a batch: exit %d" % code)
    check(re.search(r"1 of 3 files failed: .*bad\.wav", err) is not None, "the failure is not named: %r" % err)
    # -j 1 does the same one after another.
    code, out, err = p.run("-j", "1", "-o", program_path(outdir), program_path(wavs[1]), program_path(wavs[2]))
    check(code == 0 and len([l for l in out.splitlines() if " -> " in l]) == 2, "-j 1: %d %r %r" % (code, out, err))


def case_interrupt():
    """SIGINT (or SIGTERM) while a file is encoded: exit 130, that file removed, nothing else touched.
    The signal goes to orvane-encode alone: with -j 2 it passes it on to its workers. Under wine a
    SIGINT reaches the program as the console's Ctrl-C."""
    folder = new_folder("interrupt")
    p = Program(folder)
    wav = long_wav(os.path.join(folder, "long.wav"), 600)  # ten minutes: seconds to encode
    before = os.path.getsize(wav)
    done = write_wav(os.path.join(folder, "done.wav"), 4410, 2)
    with open(os.path.join(folder, "old.mp3"), "wb") as f:
        f.write(b"an older file of the user's")
    runs = [(["-j", "1"], "single", signal.SIGINT), (["-j", "2"], "batch", signal.SIGINT)]
    if not ARGS.wine:
        # Windows has no SIGTERM; wine ends the process on it, as Windows would end it.
        runs.append((["-j", "1"], "terminated", signal.SIGTERM))
    for extra, name, sig in runs:
        outdir = os.path.join(folder, name)
        os.makedirs(outdir)
        proc = subprocess.Popen(p.command(extra + ["-o", program_path(outdir), program_path(done), program_path(wav)]),
                                cwd=folder, env=p.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # Wait until the long file is being written, then press Ctrl-C.
        target = os.path.join(outdir, "long.mp3")
        check(wait_for_temporary(outdir, 100000), "%s: the long file was never started" % name)
        proc.send_signal(sig)
        out, err = proc.communicate(timeout=60)
        err = err.decode("utf-8", "replace")
        check(proc.returncode == 130, "%s: exit %d after signal %d: %r" % (name, proc.returncode, sig, err))
        check(not os.path.exists(target), "%s: the interrupted MP3 was left" % name)
        check(not temporaries(outdir), "%s: a temporary was left: %r" % (name, temporaries(outdir)))
        check(os.path.exists(os.path.join(outdir, "done.mp3")), "%s: the finished file was removed" % name)
        check("interrupted" in err, "%s: nothing said about the interrupt: %r" % (name, err))
    check(os.path.getsize(wav) == before, "the input changed")
    with open(os.path.join(folder, "old.mp3"), "rb") as f:
        check(f.read() == b"an older file of the user's", "another MP3 was touched")
    check(not [n for n in os.listdir(p.tmp) if n.startswith("orvane-encode-")], "a run's store was left behind")


def case_damage():
    """Damaged input fails with where its audio stops, the older output kept and no temporary left;
    --allow-damaged encodes what decodes and says what was lost. A resampled run says so."""
    folder = new_folder("damage")
    p = Program(folder)
    old = b"an older file of the user's"
    short = write_wav(os.path.join(folder, "short.wav"), 44100, 2)
    with open(short, "r+b") as f:
        f.seek(40)
        f.write(struct.pack("<I", 5 * 44100 * 4))  # the header promises 5 s
    short_mp3 = os.path.join(folder, "short.mp3")
    with open(short_mp3, "wb") as f:
        f.write(old)
    code, out, err = p.run(program_path(short))
    check(code == 1 and re.search(r"short\.wav: the audio stops at 1\.00 s of the 5\.00 s its header promises; "
                                  r"--allow-damaged encodes what decodes", err),
          "short WAV: exit %d %r" % (code, err))
    check(file_bytes(short_mp3) == old, "the short WAV replaced the older output")
    check(not temporaries(folder), "the short WAV left a temporary: %r" % temporaries(folder))
    code, out, err = p.run("--allow-damaged", program_path(short))
    warnings = [l for l in err.splitlines() if l]
    check(code == 0, "short WAV, --allow-damaged: exit %d %r" % (code, err))
    check(len(warnings) == 1 and re.search(r"warning: .*short\.wav: the audio stops at 1\.00 s of the 5\.00 s its "
                                           r"header promises; encoded what decodes, 4\.00 s lost", warnings[0]),
          "short WAV warning: %r" % err)
    check(decoded_frames(short_mp3) == 44100, "the short WAV does not decode to what it holds")
    # A FLAC made by flac, with eight zero bytes in its middle.
    whole = write_wav(os.path.join(folder, "whole.wav"), 88200, 2)
    damaged = os.path.join(folder, "damaged.flac")
    subprocess.run(["flac", "-s", "-f", "-o", damaged, whole], check=True, timeout=120, stderr=subprocess.DEVNULL)
    with open(damaged, "r+b") as f:
        f.seek(os.path.getsize(damaged) // 2)
        f.write(b"\0" * 8)
    check(subprocess.run(["flac", "-s", "-t", damaged], stderr=subprocess.DEVNULL).returncode != 0,
          "flac finds no damage in the damaged FLAC")
    damaged_mp3 = os.path.join(folder, "damaged.mp3")
    with open(damaged_mp3, "wb") as f:
        f.write(old)
    code, out, err = p.run(program_path(damaged))
    check(code == 1 and re.search(r"damaged\.flac: (the audio stops at [\d.]+ s of the 2\.00 s its header promises|"
                                  r"damaged audio at [\d.]+ s)", err), "damaged FLAC: %d %r" % (code, err))
    check(file_bytes(damaged_mp3) == old, "the damaged FLAC replaced the older output")
    check(not temporaries(folder), "the damaged FLAC left a temporary: %r" % temporaries(folder))
    code, out, err = p.run("--allow-damaged", program_path(damaged))
    warnings = [l for l in err.splitlines() if l]
    check(code == 0 and len(warnings) == 1
          and re.search(r"warning: .*damaged\.flac: .*; encoded what decodes", warnings[0]),
          "damaged FLAC, --allow-damaged: %d %r" % (code, err))
    lost = re.search(r"stops at ([\d.]+) s of the 2\.00 s .*, ([\d.]+) s lost", err)
    frames = decoded_frames(damaged_mp3)
    check(0 < frames < 88200, "the damaged FLAC decodes to %d frames" % frames)
    if lost:
        check(abs(float(lost.group(1)) + float(lost.group(2)) - 2.0) < 0.011, "the loss does not add up: %r" % err)
        check(abs(frames / 44100 - float(lost.group(1))) < 0.011, "%d frames decoded, %r said" % (frames, err))
    hi = write_wav(os.path.join(folder, "hi.wav"), 96000, 2, rate=96000)
    out = p.ok(program_path(hi))
    check("96000 Hz -> 48000 Hz stereo" in out, "the resampling is not said: %r" % out)
    check(mutagen.mp3.MP3(os.path.join(folder, "hi.mp3")).info.sample_rate == 48000, "hi.mp3 is not at 48000 Hz")
    plain = p.ok(program_path(write_wav(os.path.join(folder, "plain.wav"), 4410, 2)))
    check(re.search(r"plain\.wav -> .*plain\.mp3: 0:00\.10, [\d.]+ kB, \d+ kbps average, row 25 \(Preset Standard, as lame -q 2 --preset standard\), "
                    r"44100 Hz stereo$", plain.strip()) is not None, "summary %r" % plain)


def write_sines(path, seconds, parts, rate=44100, channels=2):
    """A 16-bit WAV of summed sines, parts = [(peak in dBFS, Hz), ...], the same in every channel."""
    frames = int(seconds * rate)
    samples = bytearray()
    amps = [(10 ** (db / 20) * 32768, hz) for db, hz in parts]
    for n in range(frames):
        value = sum(a * math.sin(2 * math.pi * hz * n / rate) for a, hz in amps)
        samples += struct.pack("<h", max(-32768, min(32767, int(round(value))))) * channels
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * 2 * channels, 2 * channels, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(samples)) + bytes(samples)
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", len(body)) + body)
    return path


GAIN_TEXT = re.compile(r"^[+-]\d+\.\d\d dB$")
PEAK_TEXT = re.compile(r"^\d+\.\d{6}$")
GAIN_ITEMS = ("REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK")


def ape_texts(mp3, cover=False):
    """The APE items as mutagen reads them: name -> text (names as written).
    With cover, a binary front cover item (a cover image beside the input,
    carried over) is allowed and left out."""
    try:
        tag = mutagen.apev2.APEv2(mp3)
    except mutagen.apev2.APENoHeaderError:
        return {}
    texts = {}
    for key in tag.keys():
        if cover and key == "Cover Art (Front)" and tag[key].kind == mutagen.apev2.BINARY:
            continue
        check(tag[key].kind == mutagen.apev2.TEXT, "%s: item %s is not text" % (mp3, key))
        texts[key] = str(tag[key])
    return texts


def ape_cover(mp3):
    """The bytes of the front cover item after its file name, or None."""
    try:
        item = mutagen.apev2.APEv2(mp3).get("Cover Art (Front)")
    except mutagen.apev2.APENoHeaderError:
        return None
    return item.value.split(b"\0", 1)[1] if item is not None and b"\0" in item.value else None


def decibels(text):
    return float(text.split()[0])


def tags_tool(p, *args):
    """orvane-tags with ARGS (paths already as the program takes them), as the case's user."""
    result = subprocess.run(([ARGS.wine] if ARGS.wine else []) + [ARGS.tags_exe] + list(args), env=p.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=300)
    # Windows ends lines with CR LF.
    return (result.returncode, result.stdout.decode("utf-8", "replace").replace("\r\n", "\n"),
            result.stderr.decode("utf-8", "replace").replace("\r\n", "\n"))


def case_replaygain():
    """--replaygain album with -j 2: four text items per file that mutagen reads, a -23 dBFS tone at
    +5.00 dB, an album gain between the track gains; -j 1 writes the very same texts; orvane-tags
    gain finds the same figures in the MP3s, replacing an older gain and keeping other items; a
    failed file leaves the album gain unwritten."""
    folder = new_folder("replaygain")
    p = Program(folder)
    tone = write_sines(os.path.join(folder, "tone.wav"), 10, [(-23, 997)])
    quiet = write_sines(os.path.join(folder, "quiet.wav"), 10, [(-33, 997)])
    chord = write_sines(os.path.join(folder, "chord.wav"), 12, [(-12, 220), (-15, 330), (-20, 1760)])
    mono = write_sines(os.path.join(folder, "mono.wav"), 8, [(-10, 440), (-22, 3000)], rate=48000, channels=1)
    inputs = [tone, quiet, chord, mono]
    names = ["tone", "quiet", "chord", "mono"]
    runs = {}
    for jobs in ("2", "1"):
        outdir = os.path.join(folder, "j" + jobs)
        os.makedirs(outdir)
        code, out, err = p.run("--replaygain", "album", "-j", jobs, "-o", program_path(outdir),
                               *map(program_path, inputs))
        check(code == 0 and not err, "-j %s: exit %d %r" % (jobs, code, err))
        runs[jobs] = {name: ape_texts(os.path.join(outdir, name + ".mp3")) for name in names}
        for name in names:
            summary = [l for l in out.splitlines() if l.startswith(program_path(os.path.join(folder, name + ".wav")) + " -> ")]
            items = runs[jobs][name]
            check(len(summary) == 1 and items.get("REPLAYGAIN_TRACK_GAIN") is not None and
                  summary[0].endswith(", gain %s, peak %s" % (items["REPLAYGAIN_TRACK_GAIN"], items["REPLAYGAIN_TRACK_PEAK"])),
                  "-j %s: the summary of %s does not show its gain: %r" % (jobs, name, summary))
        album_line = [l for l in out.splitlines() if l.startswith("album: ")]
        first = runs[jobs]["tone"]
        check(album_line == ["album: gain %s, peak %s (4 files)" % (first.get("REPLAYGAIN_ALBUM_GAIN"),
                                                                  first.get("REPLAYGAIN_ALBUM_PEAK"))],
              "-j %s: album line %r" % (jobs, album_line))
    items = runs["2"]
    for name in names:
        got = items[name]
        check(sorted(got) == sorted(GAIN_ITEMS), "%s: items %r" % (name, got))
        if sorted(got) != sorted(GAIN_ITEMS):
            return
        for key in GAIN_ITEMS:
            pattern = GAIN_TEXT if key.endswith("GAIN") else PEAK_TEXT
            check(pattern.match(got[key]) is not None, "%s: %s is %r" % (name, key, got[key]))
    # Known loudness: -23 dBFS at 997 Hz is -23 LUFS, -33 dBFS is -33 LUFS.
    check(items["tone"]["REPLAYGAIN_TRACK_GAIN"] == "+5.00 dB", "tone: %r" % items["tone"])
    check(abs(decibels(items["quiet"]["REPLAYGAIN_TRACK_GAIN"]) - 15.0) <= 0.1, "quiet: %r" % items["quiet"])
    check(abs(float(items["tone"]["REPLAYGAIN_TRACK_PEAK"]) - 10 ** (-23 / 20)) < 0.001, "tone peak: %r" % items["tone"])
    # One album for all: the same figures in every file, between the loudest and the quietest track.
    track_gains = [decibels(items[n]["REPLAYGAIN_TRACK_GAIN"]) for n in names]
    track_peaks = [float(items[n]["REPLAYGAIN_TRACK_PEAK"]) for n in names]
    albums = {(items[n]["REPLAYGAIN_ALBUM_GAIN"], items[n]["REPLAYGAIN_ALBUM_PEAK"]) for n in names}
    check(len(albums) == 1, "the files disagree about the album: %r" % albums)
    album_gain = decibels(items["tone"]["REPLAYGAIN_ALBUM_GAIN"])
    check(min(track_gains) < album_gain < max(track_gains), "album gain %.2f outside %r" % (album_gain, track_gains))
    check(float(items["tone"]["REPLAYGAIN_ALBUM_PEAK"]) == max(track_peaks), "album peak is not the highest track peak")
    # The workers hand their samples to the parent, which measures: the same figures as in one process.
    check(runs["1"] == runs["2"], "-j 1 and -j 2 disagree: %r %r" % (runs["1"], runs["2"]))

    if ARGS.tags_exe:
        # The MP3s measured again, after an older gain and another item were put in.
        again = os.path.join(folder, "again")
        shutil.copytree(os.path.join(folder, "j2"), again)
        mp3s = [os.path.join(again, n + ".mp3") for n in names]
        for mp3 in mp3s:
            code, _, err = tags_tool(p, "set", program_path(mp3), "REPLAYGAIN_TRACK_GAIN=+99.00 dB", "REPLAYGAIN_ALBUM_GAIN=",
                                     "Title=kept")
            check(code == 0, "orvane-tags set: %r" % err)
        code, out, err = tags_tool(p, "gain", "--album", *map(program_path, mp3s))
        check(code == 0 and not err, "orvane-tags gain: %d %r" % (code, err))
        for name, mp3 in zip(names, mp3s):
            got = ape_texts(mp3)
            check(sorted(got) == sorted(GAIN_ITEMS + ("Title",)) and got.get("Title") == "kept",
                  "%s after gain: %r" % (name, got))
            for key in GAIN_ITEMS:
                if key not in got:
                    continue
                before, after = items[name][key], got[key]
                if key.endswith("GAIN"):
                    check(abs(decibels(before) - decibels(after)) <= 0.2,
                          "%s: %s %s from the WAV, %s from the MP3" % (name, key, before, after))
            code, shown, _ = tags_tool(p, "show", "--json", program_path(mp3))
            names_in_tag = [item["name"].upper() for item in json.loads(shown)["items"]] if code == 0 else []
            check(names_in_tag.count("REPLAYGAIN_TRACK_GAIN") == 1, "%s: gain items %r" % (name, names_in_tag))
            code, shown, _ = tags_tool(p, "show", program_path(mp3))
            check("replay gain: track %s, peak %s; album %s, peak %s\n" % tuple(got.get(k) for k in GAIN_ITEMS) in shown,
                  "%s: show says %r" % (name, shown))
        # Track only: the album's figures stay as they were.
        code, out, err = tags_tool(p, "gain", program_path(mp3s[0]))
        check(code == 0 and out.startswith(program_path(mp3s[0]) + ": gain "), "gain of one file: %d %r %r" % (code, out, err))
        check(ape_texts(mp3s[0]).get("REPLAYGAIN_ALBUM_GAIN") == ape_texts(mp3s[1]).get("REPLAYGAIN_ALBUM_GAIN"),
              "a track's gain changed the album gain")

    # A file that fails: the others get their track gain, no album gain, and a line says so.
    with open(os.path.join(folder, "bad.wav"), "w") as f:
        f.write("no audio\n")
    failed = os.path.join(folder, "failed")
    os.makedirs(failed)
    code, out, err = p.run("--replaygain", "album", "-j", "2", "-q", "-o", program_path(failed), program_path(tone),
                           program_path(os.path.join(folder, "bad.wav")), program_path(chord))
    check(code == 1 and "album gain not written: 1 of 3 files failed" in err, "a failed file: %d %r" % (code, err))
    for name in ("tone", "chord"):
        got = ape_texts(os.path.join(failed, name + ".mp3"))
        check(sorted(got) == ["REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK"], "%s beside a failed file: %r" % (name, got))

    # Track gain beside the other tag options, through -j 2.
    track = os.path.join(folder, "track")
    os.makedirs(track)
    p.ok("--replaygain", "track", "--artist", "A", "-j", "2", "-q", "-o", program_path(track), program_path(tone),
         program_path(chord))
    for name in ("tone", "chord"):
        got = ape_texts(os.path.join(track, name + ".mp3"))
        check(sorted(got) == ["Artist", "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK"] and
              got["REPLAYGAIN_TRACK_GAIN"] == items[name]["REPLAYGAIN_TRACK_GAIN"], "%s, track mode: %r" % (name, got))


def case_keep_old():
    """A re-encode over an existing MP3 that is interrupted (Ctrl-C) or killed keeps the old file
    byte for byte; Ctrl-C leaves no temporary, and the temporary a SIGKILL leaves is removed by
    the next run in that folder."""
    folder = new_folder("keep")
    p = Program(folder)
    short = write_wav(os.path.join(folder, "short.wav"), 22050, 2)
    wav = long_wav(os.path.join(folder, "long.wav"), 600)
    keep = os.path.join(folder, "keep.mp3")
    p.ok("-q", program_path(short), program_path(keep))
    old = file_bytes(keep)
    check(decoded_frames(keep) == 22050, "the first run's file is not whole")
    kills = [(signal.SIGINT, 130)]
    if not ARGS.wine:
        kills.append((signal.SIGKILL, -9))
    for sig, status in kills:
        proc = subprocess.Popen(p.command(["-q", program_path(wav), program_path(keep)]), cwd=folder,
                                env=p.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        check(wait_for_temporary(folder, 100000), "signal %d: the re-encode never started" % sig)
        proc.send_signal(sig)
        proc.communicate(timeout=60)
        check(proc.returncode == status, "signal %d: exit %d" % (sig, proc.returncode))
        check(file_bytes(keep) == old, "signal %d: the previous keep.mp3 changed" % sig)
        if sig == signal.SIGINT:
            check(not temporaries(folder), "Ctrl-C left a temporary: %r" % temporaries(folder))
    if not ARGS.wine:
        check(len(temporaries(folder)) == 1, "SIGKILL should leave its temporary: %r" % temporaries(folder))
        p.ok("-q", program_path(short), program_path(os.path.join(folder, "other.mp3")))
        check(not temporaries(folder), "the next run did not remove the stale temporary: %r" % temporaries(folder))
    check(file_bytes(keep) == old, "keep.mp3 changed")


def case_full_disk():
    """A file system that fills up while Close writes the tag: exit 1 naming the file and the
    reason, the previous file kept, no temporary left; with --replaygain too (the gain items alone
    must not pass for a whole tag). The limit is RLIMIT_FSIZE, set just above the audio's size."""
    import resource
    folder = new_folder("fulldisk")
    p = Program(folder)
    wav = write_wav(os.path.join(folder, "in.wav"), 88200, 2)
    plain = os.path.join(folder, "plain.mp3")
    p.ok("-q", program_path(wav), program_path(plain))
    audio_size = os.path.getsize(plain)
    keep = os.path.join(folder, "keep.mp3")
    with open(keep, "wb") as f:
        f.write(b"the previous file")

    def limited():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (audio_size + 20, audio_size + 20))

    for extra in ([], ["--replaygain", "track"]):
        result = subprocess.run(p.command(["--artist", "Someone", "--title", "A title"] + extra + [wav, keep]),
                                cwd=folder, env=p.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                preexec_fn=limited, timeout=120)
        err = result.stderr.decode("utf-8", "replace")
        check(result.returncode == 1, "%r: exit %d with a full disk at the tag: %r" % (extra, result.returncode, err))
        check(keep in err and "tag" in err, "%r: the error does not name the file and the tag: %r" % (extra, err))
        check(file_bytes(keep) == b"the previous file", "%r: the previous file was replaced" % extra)
        check(not temporaries(folder), "%r: a temporary was left: %r" % (extra, temporaries(folder)))
    # Room for the APE tag but not for the ID3v2 tag in front of the audio:
    # a good MP3 of that name stays, where a failed ID3v2 write once passed
    # as a warning and replaced it.
    good = os.path.join(folder, "good.mp3")
    shutil.copyfile(plain, good)

    def room_for_the_end_tag():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (audio_size + 1000, audio_size + 1000))

    result = subprocess.run(p.command(["--artist", "Someone", "--title", "A title", wav, good]),
                            cwd=folder, env=p.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            preexec_fn=room_for_the_end_tag, timeout=120)
    err = result.stderr.decode("utf-8", "replace")
    check(result.returncode == 1, "exit %d with a full disk at the ID3v2 tag: %r" % (result.returncode, err))
    check(good in err and "ID3v2" in err, "the error does not name the file and the ID3v2 tag: %r" % err)
    check(file_bytes(good) == file_bytes(plain), "the previous good.mp3 was replaced")
    check(not temporaries(folder), "a temporary was left: %r" % temporaries(folder))
    # With room, the same command writes the tag and exits 0.
    p.ok("-q", "--artist", "Someone", "--title", "A title", wav, keep)
    check(mutagen.apev2.APEv2(keep)["Artist"][0] == "Someone", "the tag is not whole with room")


def traced_env(base=None):
    """The environment for a program that strace runs: LeakSanitizer cannot
    work under ptrace, so a sanitizer build checks no leaks there."""
    env = dict(os.environ if base is None else base)
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
    return env


def case_durable():
    """A replacement is durable: the temporary is flushed (fsync) before it is renamed over the
    output, and the folder after the rename, so that a crash leaves the old file or the whole new
    one. Seen with strace (skipped without it)."""
    if shutil.which("strace") is None or subprocess.run(["strace", "-o", os.devnull, "true"]).returncode != 0:
        print("skipped: strace is missing or cannot trace here")
        return
    folder = new_folder("durable")
    p = Program(folder)
    wav = write_wav(os.path.join(folder, "in.wav"), 44100, 2)
    out = os.path.join(folder, "out.mp3")
    with open(out, "wb") as f:
        f.write(b"the previous file")
    log = os.path.join(folder, "strace.log")
    result = subprocess.run(["strace", "-f", "-o", log, "-e", "trace=openat,fsync,fdatasync,rename,renameat,renameat2",
                             *p.command(["-q", "--artist", "Someone", wav, out])],
                            cwd=folder, env=traced_env(p.env), stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    check(result.returncode == 0, "exit %d: %r" % (result.returncode, result.stderr))
    # Each line: PID call(args) = result. Descriptors are the process's own.
    opened = {}   # (pid, fd) -> name
    flushed = []  # names flushed, in order
    renamed_at = None
    folder_flushed_after = False
    for line in open(log, encoding="utf-8", errors="replace"):
        m = re.match(r"(\d+)\s+openat\([^,]+, \"([^\"]*)\".*\)\s+=\s+(\d+)", line)
        if m:
            opened[(m.group(1), m.group(3))] = m.group(2)
            continue
        m = re.match(r"(\d+)\s+f(?:data)?sync\((\d+)\)\s+=\s+0", line)
        if m:
            name = opened.get((m.group(1), m.group(2)), "?")
            flushed.append(name)
            if renamed_at is not None and os.path.normpath(os.path.join(folder, name)) == os.path.normpath(folder):
                folder_flushed_after = True
            continue
        m = re.match(r"\d+\s+rename(?:at2?)?\(.*\"([^\"]*\.orvane-encode-[^\"]*\.mp3)\".*\"([^\"]*out\.mp3)\".*\s=\s+0", line)
        if m:
            renamed_at = len(flushed)
            temporary = os.path.basename(m.group(1))
            check(any(os.path.basename(n) == temporary for n in flushed),
                  "the temporary %s was not flushed before its rename (flushed: %r)" % (temporary, flushed))
    check(renamed_at is not None, "no rename over out.mp3 was seen")
    check(folder_flushed_after, "the folder was not flushed after the rename (flushed: %r)" % flushed)
    check(mutagen.apev2.APEv2(out)["Artist"][0] == "Someone", "the output is not the new file")


def case_lame_habits():
    """lame's forms give what ours give: the same bytes for each alias, the second name as the
    output whatever its extension, notes for the options that mean encoder quality."""
    folder = new_folder("lame")
    p = Program(folder)
    wav = write_wav(os.path.join(folder, "in.wav"), 44100, 2)
    out = lambda name: os.path.join(folder, name)
    pairs = [
        (["--title", "T", "--artist", "A", "--album", "L", "--year", "1999", "--comment", "C", "--track", "3"],
         ["--tt", "T", "--ta", "A", "--tl", "L", "--ty", "1999", "--tc", "C", "--tn", "3"], "tag options"),
        (["--genre", "Rock"], ["--tg", "17"], "a genre number"),
        (["-V", "2"], ["-V", "2.5"], "a fractional -V"),
        (["-b", "128"], ["-b", "128", "-h"], "-h"),
        (["-V", "4"], ["-V", "4", "-q", "2"], "-q 2"),
        ([], ["--nohist"], "--nohist"),
    ]
    for n, (ours, lames, why) in enumerate(pairs):
        a, b = out("ours%d.mp3" % n), out("lame%d.mp3" % n)
        p.ok(*(["-q"] + ours + [program_path(wav), program_path(a)]))
        code, _, err = p.run(*(["--silent"] + lames + [program_path(wav), program_path(b)]))
        check(code == 0, "%s: exit %d: %s" % (why, code, err))
        check(os.path.exists(b) and file_bytes(a) == file_bytes(b), "%s: not the same bytes as ours" % why)
    code, _, err = p.run("--silent", "-V", "2.5", program_path(wav), program_path(out("n.mp3")))
    check("using -V 2" in err, "-V 2.5 does not say which level it took: %r" % err)
    code, _, err = p.run("--silent", "-q", "2", program_path(wav), program_path(out("q.mp3")))
    check(code == 0 and "encoder quality" in err and not os.path.exists(out("2.mp3")),
          "-q 2 is not lame's quality: %d %r" % (code, err))
    # The second name is the output, exactly.
    p.ok("-q", program_path(wav), program_path(out("newname")))
    check(os.path.exists(out("newname")) and not os.path.exists(out("in.mp3")), "in.wav newname wrote elsewhere")
    check(decoded_frames(out("newname")) == 44100, "newname is not the whole MP3")
    tagged = mutagen.apev2.APEv2(out("lame0.mp3"))
    check(tagged["Title"][0] == "T" and tagged["Track"][0] == "3", "--tt/--tn tag: %r" % dict(tagged))
    p.ok("-q", "--tn", "3/12", program_path(wav), program_path(out("total.mp3")))
    check(mutagen.apev2.APEv2(out("total.mp3"))["Track"][0] == "3/12", "--tn 3/12 lost its total")
    code, _, err = p.run("--resample", "32", program_path(wav))
    check(code == 2 and "cannot be honoured" in err, "--resample: %d %r" % (code, err))
    code, listing, _ = p.run("--list-qualities")
    check("-q 2 -b 128" in listing and "-q 2 --preset standard" in listing,
          "--list-qualities does not name lame's -q 2: %r" % listing)
    # As lame -q 2 -b 128 makes it.
    if not ARGS.wine:
        subprocess.run(["lame", "--quiet", "-q", "2", "-b", "128", wav, out("lame.mp3")], check=True, timeout=120)
        p.ok("-q", "-b", "128", program_path(wav), program_path(out("b128.mp3")))
        check(file_bytes(out("lame.mp3"))[-2000:] == file_bytes(out("b128.mp3"))[-2000:],
              "-b 128 does not end as lame -q 2 -b 128 does")


def write_pcm24(path, frames, sample, rate=44100):
    """A 24-bit stereo WAV whose samples come from sample(n) in -1..1."""
    data = bytearray()
    for n in range(frames):
        value = int(round(sample(n) * 8388607))
        data += struct.pack("<i", value)[:3] * 2
    fmt = struct.pack("<HHIIHH", 1, 2, rate, rate * 6, 6, 24)
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + bytes(data)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
    return path


def case_depth():
    """Depths above 16 bits are rounded, not dithered: 24-bit silence encodes as silence, and a
    24-bit music-like file encodes to within 2 % of lame's size at the same quality (--dither
    asks for dither and gets a larger file)."""
    folder = new_folder("depth")
    p = Program(folder)
    silence = write_pcm24(os.path.join(folder, "silence.wav"), 441000, lambda n: 0.0)
    rate = 44100
    # Music-like: tones that move, over the noise floor of a real recording (about -55 dBFS).
    # A synth without any floor is another matter: there the plug-in's 16-bit input itself is
    # what lame's 24-bit reading does not have.
    noise = random.Random(7)
    music = write_pcm24(os.path.join(folder, "music.wav"), rate * 8, lambda n: (
        0.3 * math.sin(2 * math.pi * 220 * n / rate) * (0.6 + 0.4 * math.sin(2 * math.pi * 0.5 * n / rate))
        + 0.15 * math.sin(2 * math.pi * 330.0 * n / rate + math.sin(2 * math.pi * 3 * n / rate))
        + 0.05 * math.sin(2 * math.pi * 1318.5 * n / rate) * (n % 11025 < 5000)
        + noise.gauss(0.0, 0.0018)))
    figures = []
    for wav in (silence, music):
        mp3 = wav[:-4] + ".mp3"
        p.ok("-q", "-V", "2", program_path(wav), program_path(mp3))
        other_mp3 = wav[:-4] + "-other.mp3"
        if ARGS.wine:
            # The Windows LAME DLL's VBR is not the lame program's: the yardstick is the same program
            # given the file rounded to 16 bits beforehand.
            twin = write_rounded_pcm16(wav, wav[:-4] + "-16.wav")
            p.ok("-q", "-V", "2", program_path(twin), program_path(other_mp3))
            other = "the 16-bit twin"
        else:
            subprocess.run(["lame", "--quiet", "-q", "2", "-V", "2", wav, other_mp3], check=True, timeout=300)
            other = "lame"
        ours, theirs = os.path.getsize(mp3), os.path.getsize(other_mp3)
        figures.append("%s: ours %d bytes, %s %d bytes, ratio %.4f" % (os.path.basename(wav), ours, other, theirs,
                                                                      ours / theirs))
        check(abs(ours / theirs - 1) <= 0.02, "%s: %d bytes against %s's %d" % (wav, ours, other, theirs))
    print("\n".join(figures))
    pcm = subprocess.run(["mpg123", "-q", "-s", os.path.join(folder, "silence.mp3")], stdout=subprocess.PIPE,
                         timeout=120).stdout
    check(len(pcm) > 0 and pcm.count(0) == len(pcm), "24-bit silence did not decode as silence")
    p.ok("-q", "--dither", "-V", "2", program_path(silence), program_path(os.path.join(folder, "dithered.mp3")))
    check(os.path.getsize(os.path.join(folder, "dithered.mp3")) > 2 * os.path.getsize(os.path.join(folder, "silence.mp3")),
          "--dither made no noise")


def write_rounded_pcm16(source, path):
    """The 24-bit stereo WAV at source rounded to 16 bits, as a 16-bit WAV at path."""
    with open(source, "rb") as f:
        data = f.read()[44:]
    samples = bytearray()
    for i in range(0, len(data) - 2, 3):
        value = int.from_bytes(data[i:i + 3], "little", signed=True)
        samples += struct.pack("<h", max(-32768, min(32767, int(math.floor(value / 256 + 0.5)))))
    fmt = struct.pack("<HHIIHH", 1, 2, 44100, 44100 * 4, 4, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(samples)) + bytes(samples)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
    return path


def ours_in(folder):
    """What a folder holds besides wine's own folder, which wine makes in TMPDIR."""
    return [n for n in os.listdir(folder) if not (ARGS.wine and n.startswith("wine-"))]


def case_existing():
    """An output that is there: replaced by default, left with --skip-existing when newer than its
    input (a second run encodes nothing), refused with --no-clobber; the counts line says which."""
    folder = new_folder("existing")
    p = Program(folder)
    src = os.path.join(folder, "src")
    os.makedirs(src)
    inputs = [write_wav(os.path.join(src, "t%d.wav" % i), 4410, 2) for i in range(3)]
    out = os.path.join(folder, "out") + "/"
    out_arg = program_path(out) + ("\\" if ARGS.wine else "")  # a trailing separator: a folder to make
    first = p.ok("-j", "2", *([program_path(i) for i in inputs] + ["-o", out_arg]))
    check("3 encoded, 0 skipped, 0 copied, 0 failed" in first, "first run's counts: %r" % first)
    # Each output half a second newer than its input, within the same second: a
    # clock of whole seconds would call them equal and encode them again.
    second = (int(time.time()) - 60) * 10 ** 9
    for i, wav in enumerate(inputs):
        os.utime(wav, ns=(second + 10 ** 8, second + 10 ** 8))
        os.utime(os.path.join(out, "t%d.mp3" % i), ns=(second + 6 * 10 ** 8, second + 6 * 10 ** 8))
    before = {n: os.path.getmtime(os.path.join(out, n)) for n in os.listdir(out)}
    second = p.ok("--skip-existing", *([program_path(i) for i in inputs] + ["-o", out_arg]))
    check("0 encoded, 3 skipped" in second, "second run's counts: %r" % second)
    check(before == {n: os.path.getmtime(os.path.join(out, n)) for n in os.listdir(out)}, "a skipped file was touched")
    os.utime(inputs[0])  # newer than its MP3 now
    time.sleep(0.01)
    third = p.ok("--skip-existing", *([program_path(i) for i in inputs] + ["-o", out_arg]))
    check("1 encoded, 2 skipped" in third, "a changed input was not encoded again: %r" % third)
    code, text, err = p.run("--no-clobber", *([program_path(i) for i in inputs] + ["-o", out_arg]))
    check(code == 1 and "0 encoded, 0 skipped, 0 copied, 3 failed" in text and "--no-clobber" in err,
          "--no-clobber: %d %r %r" % (code, text, err))
    # A read-only output is refused, as lame refuses it; --force replaces it.
    locked = os.path.join(out, "t0.mp3")
    os.chmod(locked, 0o444)
    kept = file_bytes(locked)
    code, text, err = p.run(program_path(inputs[1]), program_path(locked))
    check(code == 1 and "read-only" in err and "--force" in err and file_bytes(locked) == kept,
          "a read-only output: %d %r" % (code, err))
    check(not temporaries(out), "a refused read-only output left a temporary: %r" % temporaries(out))
    inode = os.stat(locked).st_ino
    p.ok("--force", program_path(inputs[1]), program_path(locked))
    check(os.stat(locked).st_ino != inode, "--force did not replace the read-only output")
    code, _, err = p.run(program_path(inputs[0]), "-o", program_path(os.path.join(folder, "nowhere", "x.mp3")))
    check(code == 1 and "does not exist" in err, "a missing folder for one output: %d %r" % (code, err))
    os.makedirs(os.path.join(src, "t1.mp3"))
    code, _, err = p.run(*[program_path(i) for i in inputs])
    check(code == 1 and "is a folder" in err and not os.path.exists(os.path.join(src, "t0.mp3")),
          "a folder where a file goes is not refused before any work: %d %r" % (code, err))


def write_surround_flac(folder, name, parts, seconds=2, rate=44100):
    """A FLAC made by flac from a WAVE_FORMAT_EXTENSIBLE WAV (flac takes no plain WAV of more than two
    channels), one sine per channel, parts = [(peak, Hz), ...] in 5.1 order (FL FR FC LFE BL BR)."""
    channels = len(parts)
    data = bytearray()
    for n in range(int(seconds * rate)):
        for peak, hz in parts:
            data += struct.pack("<h", int(peak * 32767 * math.sin(2 * math.pi * hz * n / rate)))
    mask = (1 << channels) - 1
    fmt = struct.pack("<HHIIHH", 0xFFFE, channels, rate, rate * 2 * channels, 2 * channels, 16)
    fmt += struct.pack("<HHI", 22, 16, mask) + struct.pack("<I", 1)
    fmt += bytes([0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71])
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + bytes(data)
    wav = os.path.join(folder, name + ".wav")
    with open(wav, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
    flac = os.path.join(folder, name + ".flac")
    subprocess.run(["flac", "-s", "-f", "-o", flac, wav], check=True, timeout=120)
    os.remove(wav)
    return flac


def channel_levels(samples, channels=2):
    """RMS of each channel of interleaved 16-bit samples, in dBFS."""
    levels = []
    for c in range(channels):
        part = samples[c::channels]
        rms = math.sqrt(sum(v * v for v in part) / max(1, len(part)))
        levels.append(20 * math.log10(max(rms, 1e-9) / 32768))
    return levels


def case_downmix():
    """A 5.1 FLAC is mixed down to stereo at the levels of ffmpeg -ac 2, with a note; --no-downmix refuses it."""
    folder = new_folder("downmix")
    p = Program(folder)
    # Every channel its own tone and level, the LFE loud, so that a wrong weight shows.
    surround = write_surround_flac(folder, "surround", [(0.3, 440), (0.2, 550), (0.25, 660), (0.3, 50),
                                                        (0.15, 770), (0.1, 880)])
    reference = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", surround, "-ac", "2", "-f", "s16le", "-"],
                               stdout=subprocess.PIPE, check=True, timeout=120).stdout
    theirs = channel_levels(struct.unpack("<%dh" % (len(reference) // 2), reference))
    out = p.ok(program_path(surround))
    check("44100 Hz stereo (mixed down from 5.1)" in out, "no note of the downmix: %r" % out)
    mp3 = os.path.join(folder, "surround.mp3")
    check(mutagen.mp3.MP3(mp3).info.channels == 2, "the MP3 is not stereo")
    ours = channel_levels(decoded_samples(mp3))
    print("downmix levels, ours %r, ffmpeg -ac 2 %r (dBFS)" % (ours, theirs))
    for side, (a, b) in enumerate(zip(ours, theirs)):
        check(abs(a - b) <= 0.5, "channel %d: %.2f dBFS, ffmpeg -ac 2 gives %.2f" % (side, a, b))
    check(abs((ours[0] - ours[1]) - (theirs[0] - theirs[1])) <= 0.5, "the balance differs: %r %r" % (ours, theirs))
    os.remove(mp3)
    expect_exit(p, 1, r"surround\.flac: unsupported channel count: 6 \(only mono or stereo can be encoded\)",
                "--no-downmix", program_path(surround))
    check(not os.path.exists(mp3) and not temporaries(folder), "--no-downmix left an output")


def case_accounted():
    """Every file under a folder is accounted for: in the counts, on the output and in --log, one line per
    file; an ALAC .m4a and a WavPack .wv, which libsndfile does not decode, fail with a reason; text and a
    cue sheet are left out with their extension."""
    folder = new_folder("accounted")
    p = Program(folder)
    music = os.path.join(folder, "music")
    os.makedirs(os.path.join(music, "disc"))
    wav = write_wav(os.path.join(music, "01.wav"), 22050, 2)
    subprocess.run(["flac", "-s", "-f", "-o", os.path.join(music, "disc", "02.flac"), wav], check=True, timeout=120)
    for codec, name in (("alac", "03.m4a"), ("wavpack", "04.wv")):
        subprocess.run(["ffmpeg", "-loglevel", "error", "-i", wav, "-c:a", codec, os.path.join(music, name)],
                       check=True, timeout=120)
    with open(os.path.join(music, "notes.txt"), "w") as f:
        f.write("liner notes\n")
    with open(os.path.join(music, "disc", "album.cue"), "w") as f:
        f.write('FILE "02.flac" WAVE\n')
    with open(os.path.join(music, "cover.jpg"), "wb") as f:
        f.write(b"\xff\xd8\xff not really a JPEG")
    out = os.path.join(folder, "mp3")
    log = os.path.join(folder, "run.log")
    code, text, err = p.run("--log", program_path(log), program_path(music), "-o", program_path(out))
    check(code == 1, "the tree: exit %d, %r" % (code, err))
    check("2 encoded, 0 skipped, 1 copied, 2 failed, 2 left out" in text, "the counts: %r" % text)
    for name, ext in (("notes.txt", ".txt"), ("album.cue", ".cue")):
        check(re.search(re.escape(name) + r": left out, not audio \(" + re.escape(ext) + r"\)", text),
              "%s is not named as left out: %r" % (name, text))
    check(re.search(r"03\.m4a: MP4 audio \(ALAC or AAC\), which libsndfile does not decode", err)
          and re.search(r"04\.wv: WavPack audio, which libsndfile does not decode", err),
          "the undecoded formats' reasons: %r" % err)
    with open(log, encoding="utf-8") as f:
        lines = [l.split("\t") for l in f.read().splitlines()]
    logged = {os.path.relpath(os.path.normpath(l[1].replace("\\", "/").replace("Z:", "")), music): l for l in lines}
    found = sorted(os.path.relpath(os.path.join(d, n), music) for d, _, names in os.walk(music) for n in names)
    check(len(lines) == len(found) and sorted(logged) == found, "the log does not name every file once: %r %r"
          % (lines, found))
    want = {"01.wav": "encoded", "disc/02.flac": "encoded", "03.m4a": "failed", "04.wv": "failed",
            "notes.txt": "left out", "disc/album.cue": "left out", "cover.jpg": "copied"}
    for name, status in want.items():
        line = logged.get(name)
        check(line is not None and line[0] == status and len(line) == 3 and line[2],
              "%s: %r in the log, %s expected" % (name, line, status))
    check(not os.path.exists(os.path.join(out, "notes.txt")) and not os.path.exists(os.path.join(out, "03.mp3")),
          "a file left out or failed has an output")
    code, _, err = p.run("--log", program_path(os.path.join(folder, "nowhere", "run.log")), program_path(wav),
                         "-o", program_path(os.path.join(folder, "one.mp3")))
    check(code == 1 and "the log" in err and "cannot be written" in err, "an unwritable log: %d %r" % (code, err))


def case_codecs():
    """Codecs that libsndfile decodes (A-law, u-law, IMA and MS ADPCM in WAV, u-law AIFF-C) are
    encoded; each MP3 decodes to the input's length."""
    folder = new_folder("codecs")
    p = Program(folder)
    source = write_wav(os.path.join(folder, "source.wav"), 22050, 2)
    for codec, ext in (("pcm_alaw", "wav"), ("pcm_mulaw", "wav"), ("adpcm_ima_wav", "wav"), ("adpcm_ms", "wav"),
                       ("pcm_mulaw", "aifc")):
        name = os.path.join(folder, "%s.%s" % (codec, ext))
        fmt = ["-f", "aiff"] if ext == "aifc" else []
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", source, "-c:a", codec] + fmt + [name],
                       check=True, timeout=120)
        mp3 = name + ".mp3"
        code, _, err = p.run("-q", program_path(name), program_path(mp3))
        check(code == 0, "%s: exit %d: %s" % (codec, code, err))
        if code == 0:
            frames = decoded_frames(mp3)
            # ADPCM blocks may pad the end to a whole block.
            check(22050 <= frames <= 22050 + 2048, "%s: %d frames decoded" % (codec, frames))



def case_long_names():
    """Output paths longer than the plug-in's 255 bytes (and than a Windows path), with emoji: the
    plug-in is handed a short name in the output's folder, so the files are written, tagged and
    measured as any other; one process and two workers alike."""
    folder = new_folder("long")
    p = Program(folder)
    deep = os.path.join(folder, *["%s 🎵 %02d" % ("x" * 20, i) for i in range(12)])
    os.makedirs(deep)
    wav = write_wav(os.path.join(deep, "in 🎵.wav"), 22050, 2)
    out = os.path.join(deep, "out 🎵.mp3")
    check(len(out.encode()) > 300, "the path is only %d bytes" % len(out.encode()))
    code, _, err = p.run("-q", "--artist", "Émoji 🎵", "--track", "3", "--replaygain", "track", wav, out)
    check(code == 0, "a %d-byte output path: exit %d, %r" % (len(out.encode()), code, err))
    if os.path.exists(out):
        tag = mutagen.apev2.APEv2(out)
        check(tag["Artist"][0] == "Émoji 🎵" and tag["Track"][0] == "3" and "REPLAYGAIN_TRACK_GAIN" in tag,
              "the long-named file's tag: %r" % dict(tag))
        check(decoded_frames(out) == 22050, "the long-named file does not decode whole")
    second = write_wav(os.path.join(deep, "second.wav"), 4410, 1)
    outdir = os.path.join(deep, "many 🎵") + "/"
    code, _, err = p.run("-q", "-j", "2", "--artist", "A", wav, second, "-o", outdir)
    check(code == 0 and sorted(os.listdir(outdir)) == ["in 🎵.mp3", "second.mp3"],
          "two workers into a long folder: %d %r %r" % (code, err, os.listdir(outdir) if os.path.isdir(outdir) else None))
    check(not temporaries(deep) and not temporaries(outdir), "a temporary was left in the long folders")


def case_special_outputs():
    """A FIFO as the output is refused before any work (the program would wait for a reader),
    whichever way it is named; the FIFO stays a FIFO."""
    import stat
    folder = new_folder("special")
    p = Program(folder)
    wav = write_wav(os.path.join(folder, "in.wav"), 4410, 2)
    fifo = os.path.join(folder, "fifo.mp3")
    os.mkfifo(fifo)
    bare = os.path.join(folder, "pipe")
    os.mkfifo(bare)
    for args, why in (([wav, fifo], "a FIFO as lame's second name"), ([wav, bare], "a FIFO without .mp3"),
                      ([wav, "-o", fifo], "a FIFO as -o")):
        # (No device here: were the check ever lost, the rename would replace it. The unit test
        # covers devices without writing anything.)
        try:
            result = subprocess.run(p.command(["-q"] + args), cwd=folder, env=p.env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        except subprocess.TimeoutExpired:
            check(False, "%s: the program hung" % why)
            continue
        err = result.stderr.decode("utf-8", "replace")
        check(result.returncode == 1 and "not a regular file" in err, "%s: exit %d, %r" % (why, result.returncode, err))
    check(stat.S_ISFIFO(os.stat(fifo).st_mode) and stat.S_ISFIFO(os.stat(bare).st_mode), "a FIFO was replaced")
    check(not temporaries(folder), "a temporary was left: %r" % temporaries(folder))


def case_pipes():
    """- as the input reads standard input (WAV, and on Linux AIFF and FLAC, as ffmpeg streams them
    without lengths in their headers), - as the output writes the finished MP3 to standard output:
    each decodes to the input's sample count, the bytes are those of a file output, the summary
    goes to standard error and no temporary stays behind."""
    folder = new_folder("pipes")
    p = Program(folder)
    wav = write_wav(os.path.join(folder, "in.wav"), 44100, 2)
    reference = os.path.join(folder, "reference.mp3")
    p.ok("-q", "--artist", "A", program_path(wav), program_path(reference))

    def piped(args, stdin_bytes=None):
        result = subprocess.run(p.command(args), cwd=folder, env=p.env,
                                input=stdin_bytes if stdin_bytes is not None else b"",
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        return result.returncode, result.stdout, result.stderr.decode("utf-8", "replace")

    # Standard input into a file, and both ways of asking for standard output.
    code, _, err = piped(["--artist", "A", "-", program_path(os.path.join(folder, "from_stdin.mp3"))],
                         file_bytes(wav))
    check(code == 0 and file_bytes(os.path.join(folder, "from_stdin.mp3")) == file_bytes(reference),
          "standard input into a file: %d %r" % (code, err))
    for args, why in ((["--artist", "A", program_path(wav), "-"], "a file to standard output"),
                      (["--artist", "A", "-o", "-", program_path(wav)], "-o -"),
                      (["--artist", "A", "-", "-"], "a pipe to a pipe")):
        code, out, err = piped(args, file_bytes(wav) if args[-2:] == ["-", "-"] else None)
        check(code == 0 and out == file_bytes(reference), "%s: exit %d, %d bytes, %r" % (why, code, len(out), err))
        check(" -> (standard output): " in err, "%s: the summary is not on standard error: %r" % (why, err))
    # A stream whose header gives no length (ffmpeg to a pipe): read to its end, no warning.
    for fmt, extra in (("wav", []), ("aiff", []), ("flac", [])):
        stream = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", wav, "-f", fmt] + extra + ["-"],
                                stdout=subprocess.PIPE, check=True, timeout=120).stdout
        code, out, err = piped(["-", "-"], stream)
        mp3 = os.path.join(folder, "%s.mp3" % fmt)
        with open(mp3, "wb") as f:
            f.write(out)
        check(code == 0 and "header promises" not in err and "warning" not in err.lower(),
              "%s from a pipe: exit %d, %r" % (fmt, code, err))
        if code == 0:
            check(decoded_frames(mp3) == 44100, "%s from a pipe: %d frames decoded" % (fmt, decoded_frames(mp3)))
    check(not ours_in(p.tmp), "the temporary folder keeps %r" % ours_in(p.tmp))
    code, _, err = piped(["-"], file_bytes(wav))
    check(code == 2 and "name the output" in err, "- with no output: %d %r" % (code, err))
    code, _, err = piped(["-q", "-", program_path(os.path.join(folder, "noise.mp3"))], b"not audio at all")
    check(code == 1 and not os.path.exists(os.path.join(folder, "noise.mp3")) and not ours_in(p.tmp),
          "not audio on standard input: %d %r %r" % (code, err, ours_in(p.tmp)))


def case_folders():
    """A tree of nested folders converts to a mirrored tree: audio encoded, covers and an MP3 copied
    byte for byte, a Vorbis file skipped with a note, a damaged FLAC failed and named, other files
    left alone; with --replaygain album each folder is one album; a second --skip-existing run
    encodes and copies nothing."""
    folder = new_folder("folders")
    p = Program(folder)
    music = os.path.join(folder, "music")
    one = os.path.join(music, "Artist", "Album")
    two = os.path.join(music, "Other")
    os.makedirs(one)
    os.makedirs(two)
    write_wav(os.path.join(one, "01.wav"), 44100, 2)
    write_wav(os.path.join(one, "02.wav"), 22050, 2, seconds_tone=220.0)
    with open(os.path.join(one, "cover.jpg"), "wb") as f:
        f.write(b"\xff\xd8\xff not really a JPEG")
    write_wav(os.path.join(two, "03.wav"), 44100, 1)
    subprocess.run(["lame", "--quiet", os.path.join(one, "01.wav"), os.path.join(two, "old.mp3")], check=True,
                   timeout=120)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-i", os.path.join(two, "03.wav"), "-c:a", "libvorbis",
                    os.path.join(two, "lossy.ogg")], check=True, timeout=120)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-i", os.path.join(two, "03.wav"), os.path.join(two, "bad.flac")],
                   check=True, timeout=120)
    with open(os.path.join(two, "bad.flac"), "r+b") as f:
        f.write(b"XXXX")  # no FLAC signature any more
    with open(os.path.join(two, "notes.txt"), "w") as f:
        f.write("liner notes\n")
    out = os.path.join(folder, "mp3")
    # The README's form: with its trailing slash, the folder's contents are mirrored.
    code, text, err = p.run("-j", "2", "--replaygain", "album", program_path(music) + "/", "-o", program_path(out))
    check(code == 1 and "bad.flac" in err, "the tree: exit %d, %r" % (code, err))
    check("3 encoded, 1 skipped, 2 copied, 1 failed" in text, "the tree's counts: %r" % text)
    check("lossy.ogg: skipped, lossy audio" in text, "the Vorbis file is not named as skipped: %r" % text)
    found = sorted(os.path.relpath(os.path.join(d, n), out) for d, _, names in os.walk(out) for n in names)
    check(found == ["Artist/Album/01.mp3", "Artist/Album/02.mp3", "Artist/Album/cover.jpg", "Other/03.mp3",
                    "Other/old.mp3"], "the mirrored tree: %r" % found)
    for name in ("Artist/Album/cover.jpg", "Other/old.mp3"):
        source = os.path.join(music, name) if name.startswith("Artist") else os.path.join(two, "old.mp3")
        if os.path.exists(os.path.join(out, name)):
            check(file_bytes(os.path.join(out, name)) == file_bytes(source), "%s is not a copy" % name)
    for name, frames in (("Artist/Album/01.mp3", 44100), ("Artist/Album/02.mp3", 22050), ("Other/03.mp3", 44100)):
        if os.path.exists(os.path.join(out, name)):
            check(decoded_frames(os.path.join(out, name)) == frames, "%s does not decode whole" % name)
    gains = [ape_texts(os.path.join(out, "Artist", "Album", n), cover=True) for n in ("01.mp3", "02.mp3")
             if os.path.exists(os.path.join(out, "Artist", "Album", n))]
    # The cover beside the album's inputs is carried into their ID3v2 tags
    # (never the APE tag at the end) as well as copied.
    for n in ("01.mp3", "02.mp3"):
        mp3 = os.path.join(out, "Artist", "Album", n)
        if os.path.exists(mp3):
            check(ape_cover(mp3) is None, "%s: a cover in the APE tag at the end" % n)
            apic = [f.data for f in mutagen.id3.ID3(mp3).getall("APIC")]
            check(apic == [file_bytes(os.path.join(one, "cover.jpg"))], "%s: the folder's cover frame" % n)
    check(len(gains) == 2 and "REPLAYGAIN_ALBUM_GAIN" in gains[0] and
          gains[0]["REPLAYGAIN_ALBUM_GAIN"] == gains[1].get("REPLAYGAIN_ALBUM_GAIN") and
          gains[0]["REPLAYGAIN_TRACK_GAIN"] != gains[1]["REPLAYGAIN_TRACK_GAIN"],
          "the album folder's gain: %r" % gains)
    # The other folder had a file fail: its album gain is left out, its track gain is there.
    other = ape_texts(os.path.join(out, "Other", "03.mp3")) if os.path.exists(os.path.join(out, "Other", "03.mp3")) else {}
    check("REPLAYGAIN_TRACK_GAIN" in other and "REPLAYGAIN_ALBUM_GAIN" not in other, "the other folder: %r" % other)
    before = {n: os.path.getmtime(os.path.join(out, n)) for n in found}
    code, text, err = p.run("--skip-existing", program_path(music) + "/", "-o", program_path(out))
    check("0 encoded, 6 skipped, 0 copied, 1 failed" in text, "the second run's counts: %r %r" % (text, err))
    check(before == {n: os.path.getmtime(os.path.join(out, n)) for n in found}, "the second run touched a file")
    code, _, err = p.run(program_path(music))
    check(code == 2 and "needs -o FOLDER" in err, "a folder without -o: %d %r" % (code, err))
    check(not temporaries(os.path.join(out, "Other")), "a temporary was left")


def tagged_flac(path, tags, frames=44100):
    """A FLAC made with flac and tagged with metaflac."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    wav = path + ".wav"
    write_wav(wav, frames, 2)
    subprocess.run(["flac", "-s", "-f", "-o", path, wav], check=True, timeout=120, stderr=subprocess.DEVNULL)
    os.remove(wav)
    subprocess.run(["metaflac", "--remove-all-tags"] + ["--set-tag=%s=%s" % kv for kv in tags] + [path],
                   check=True, timeout=120)
    return path


def case_name_format():
    """--name-format names outputs from the sources' tags, safe names, folders made; two inputs that would
    share a name are both refused before any work and nothing is written for them."""
    folder = new_folder("name_format")
    p = Program(folder)
    lib = os.path.join(folder, "lib")
    tagged_flac(os.path.join(lib, "x", "a.flac"),
                [("ALBUMARTIST", "Alpha Artist"), ("ARTIST", "Guest"), ("ALBUM", "Album Alpha"),
                 ("TRACKNUMBER", "1"), ("TITLE", "Dawn: Part 1")])
    tagged_flac(os.path.join(lib, "x", "b.flac"),
                [("ARTIST", "Alpha Artist"), ("ALBUM", "Album Alpha"), ("TRACKNUMBER", "2/9"),
                 ("TITLE", "AC/DC?")])
    tagged_flac(os.path.join(lib, "y", "c.flac"), [("ALBUMARTIST", "Beta"), ("ALBUM", "Twins"),
                                                  ("TRACKNUMBER", "1"), ("TITLE", "Same")])
    tagged_flac(os.path.join(lib, "y", "d.flac"), [("ALBUMARTIST", "BETA"), ("ALBUM", "twins"),
                                                  ("TRACKNUMBER", "01"), ("TITLE", "same")])
    with open(os.path.join(lib, "x", "cover.jpg"), "wb") as f:
        f.write(b"\xff\xd8\xff not really a JPEG")
    out = os.path.join(folder, "out")
    code, text, err = p.run("--name-format", "{albumartist|artist}/{album}/{track:02} {title}", program_path(lib),
                            "-o", program_path(out))
    check(code == 1, "a collision is a failure: %d %r %r" % (code, text, err))
    for name in ("c.flac", "d.flac"):
        check(name in text + err and "would both be written to" in text + err,
              "%s is not refused with the collision: %r %r" % (name, text, err))
    found = sorted(os.path.relpath(os.path.join(d, n), out) for d, _, names in os.walk(out) for n in names)
    want = ["Alpha Artist/Album Alpha/01 Dawn_ Part 1.mp3", "Alpha Artist/Album Alpha/02 AC_DC_.mp3"]
    # The folder's cover goes with its music.
    check(found == sorted(want + ["Alpha Artist/Album Alpha/cover.jpg"]), "the named tree: %r" % found)
    # Nothing at all for the refused pair: not even their folder.
    check(sorted(os.listdir(out)) == ["Alpha Artist"], "the refused inputs left %r" % os.listdir(out))
    for name in want:
        mp3 = os.path.join(out, name)
        if os.path.exists(mp3):
            check(decoded_frames(mp3) == 44100, "%s does not decode whole" % name)
    # The format the beets user types, with the tags carried over read back.
    out2 = os.path.join(folder, "out2")
    code, text, err = p.run("--name-format", "{albumartist}/{album}/{track:02} {title}",
                            program_path(os.path.join(lib, "x", "a.flac")), "-o", program_path(out2))
    mp3 = os.path.join(out2, "Alpha Artist", "Album Alpha", "01 Dawn_ Part 1.mp3")
    check(code == 0 and os.path.exists(mp3), "one input named: %d %r" % (code, err))
    if os.path.exists(mp3):
        tags = mutagen.File(mp3)
        check(str(tags.get("TIT2")) == "Dawn: Part 1" and str(tags.get("TPE2")) == "Alpha Artist",
              "the named file's tags: %r" % tags)
    if shutil.which("beet"):
        beets = os.path.join(folder, "beets")
        os.makedirs(beets)
        with open(os.path.join(beets, "config.yaml"), "w") as f:
            f.write("directory: %s\nlibrary: %s\nimport:\n  copy: no\n  write: no\n" %
                    (out, os.path.join(beets, "library.db")))
        env = dict(os.environ, BEETSDIR=beets)
        subprocess.run(["beet", "import", "-A", "-q", out], env=env, check=True, timeout=300,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        listed = subprocess.run(["beet", "ls", "-a", "-f", "$albumartist/$album"], env=env, stdout=subprocess.PIPE,
                                timeout=120).stdout.decode().split("\n")
        check("Alpha Artist/Album Alpha" in listed, "beets reads another album: %r" % listed)
    code, _, err = p.run("--name-format", "{composer}/{title}", program_path(lib), "-o", program_path(out))
    check(code == 2 and "no field" in err, "an unknown field: %d %r" % (code, err))


def snapshot(top):
    """Every name under top with its kind, size and modification time."""
    seen = {}
    for d, dirs, names in os.walk(top):
        for n in dirs + names:
            st = os.lstat(os.path.join(d, n))
            seen[os.path.relpath(os.path.join(d, n), top)] = (st.st_mode, st.st_size, st.st_mtime_ns)
    st = os.lstat(top)
    seen["."] = (st.st_mode, st.st_mtime_ns)
    return seen


def case_dry_run():
    """--dry-run prints the plan with each output's name and writes nothing (the tree's listing and times are
    the same after it); its exit status is the run's for the refusals it can foresee."""
    folder = new_folder("dry_run")
    p = Program(folder)
    music = os.path.join(folder, "music")
    os.makedirs(os.path.join(music, "Album"))
    write_wav(os.path.join(music, "Album", "01.wav"), 44100, 2)
    write_wav(os.path.join(music, "Album", "02.wav"), 44100, 2)
    with open(os.path.join(music, "Album", "cover.jpg"), "wb") as f:
        f.write(b"\xff\xd8\xff not really a JPEG")
    with open(os.path.join(music, "Album", "03.flac"), "wb") as f:
        f.write(b"fLaC but no more")
    out = os.path.join(folder, "mp3")
    before = snapshot(folder)
    code, text, err = p.run("--dry-run", program_path(music) + "/", "-o", program_path(out) + "/")
    check(snapshot(folder) == before, "a dry run changed the tree")
    check(not os.path.exists(out), "a dry run made the output folder")
    check(code == 1, "the damaged FLAC is foreseen: %d %r %r" % (code, text, err))
    for line in ("encode ", "copy ", "fail "):
        check(any(l.startswith(line) for l in text.splitlines()), "no %r line: %r" % (line, text))
    # Either separator: under wine the names are the program's own.
    check(re.search(r"Album[/\\]01\.mp3", text) and re.search(r"Album[/\\]cover\.jpg", text),
          "the output names are not shown: %r" % text)
    os.remove(os.path.join(music, "Album", "03.flac"))
    # As the run itself, an existing output refused by --no-clobber is a failure, a newer one skipped is not.
    code, _, err = p.run(program_path(music) + "/", "-o", program_path(out) + "/")
    check(code == 0, "the real run: %d %r" % (code, err))
    before = snapshot(folder)
    code, text, _ = p.run("--dry-run", "--no-clobber", program_path(music) + "/", "-o", program_path(out) + "/")
    check(code == 1 and "refuse " in text, "--no-clobber foreseen: %d %r" % (code, text))
    code, text, _ = p.run("--dry-run", "--skip-existing", program_path(music) + "/", "-o", program_path(out) + "/")
    check(code == 0 and "skip " in text, "--skip-existing foreseen: %d %r" % (code, text))
    check(snapshot(folder) == before, "a dry run over existing outputs changed the tree")
    # Names from tags, and their collision, are foreseen too.
    tagged_flac(os.path.join(folder, "t", "a.flac"), [("ALBUM", "A"), ("TITLE", "Same")])
    tagged_flac(os.path.join(folder, "t", "b.flac"), [("ALBUM", "A"), ("TITLE", "Same")])
    before = snapshot(folder)
    code, text, _ = p.run("--dry-run", "--name-format", "{album}/{title}", program_path(os.path.join(folder, "t")),
                          "-o", program_path(os.path.join(folder, "named")))
    check(code == 1 and text.count("refuse ") == 2 and "would both be written to" in text,
          "a collision in a dry run: %d %r" % (code, text))
    check(snapshot(folder) == before, "a dry run with names from tags changed the tree")


def case_folder_names():
    """A folder argument as cp -r and rsync take it: without a trailing slash mirrored under its own name below
    -o, with one its contents; -o naming a missing folder is made for several inputs or a folder."""
    folder = new_folder("folder_names")
    p = Program(folder)
    artist = os.path.join(folder, "lib", "Alpha Artist")
    os.makedirs(os.path.join(artist, "2001 - Album Alpha"))
    write_wav(os.path.join(artist, "2001 - Album Alpha", "01.wav"), 22050, 2)
    out = os.path.join(folder, "out")

    def listing(top):
        return sorted(os.path.relpath(os.path.join(d, n), top) for d, _, names in os.walk(top) for n in names)

    code, _, err = p.run("-q", program_path(artist), "-o", program_path(out))
    check(code == 0 and listing(out) == ["Alpha Artist/2001 - Album Alpha/01.mp3"],
          "without a slash: %d %r %r" % (code, err, listing(out) if os.path.isdir(out) else None))
    # Updating one artist again lands on the same files rather than a second tree.
    code, _, err = p.run("-q", "--skip-existing", program_path(artist), "-o", program_path(out))
    check(code == 0 and listing(out) == ["Alpha Artist/2001 - Album Alpha/01.mp3"], "a second run: %r" % err)
    out2 = os.path.join(folder, "out2")
    code, _, err = p.run("-q", program_path(artist) + "/", "-o", program_path(out2))
    check(code == 0 and listing(out2) == ["2001 - Album Alpha/01.mp3"],
          "with a slash: %d %r %r" % (code, err, listing(out2) if os.path.isdir(out2) else None))
    a = os.path.join(folder, "a.wav")
    b = os.path.join(folder, "b.wav")
    write_wav(a, 22050, 2)
    write_wav(b, 22050, 2)
    newdir = os.path.join(folder, "newdir")
    code, _, err = p.run("-q", program_path(a), program_path(b), "-o", program_path(newdir))
    check(code == 0 and os.path.isdir(newdir) and listing(newdir) == ["a.mp3", "b.mp3"],
          "-o newdir with several inputs: %d %r" % (code, err))
    # An MP3 name still names one file, and is refused for several inputs.
    expect_exit(p, 2, r"names one output, but 2 inputs", "-o", program_path(os.path.join(folder, "x.mp3")),
                program_path(a), program_path(b))


CASES = {
    "decode": case_decode,
    "quality": case_quality,
    "tags": case_tags,
    "paths": case_paths,
    "errors": case_errors,
    "version": case_version,
    "configure": case_configure,
    "progress": case_progress,
    "run_quality": case_run_quality,
    "names": case_names,
    "inputs": case_inputs,
    "parallel": case_parallel,
    "interrupt": case_interrupt,
    "damage": case_damage,
    "replaygain": case_replaygain,
    "keep_old": case_keep_old,
    "full_disk": case_full_disk,
    "durable": case_durable,
    "lame_habits": case_lame_habits,
    "depth": case_depth,
    "existing": case_existing,
    "codecs": case_codecs,
    "downmix": case_downmix,
    "accounted": case_accounted,
    "long_names": case_long_names,
    "special_outputs": case_special_outputs,
    "pipes": case_pipes,
    "folders": case_folders,
    "emoji_names": case_emoji_names,
    "name_format": case_name_format,
    "dry_run": case_dry_run,
    "folder_names": case_folder_names,
}


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--work", required=True)
    parser.add_argument("--wine", default="", help="run the program under this wine loader")
    parser.add_argument("--wineserver", default="wineserver", help="the server of that wine")
    parser.add_argument("--tags-exe", default="")
    parser.add_argument("--dialog-driver", default="")
    ARGS = parser.parse_args()
    ARGS.exe = os.path.abspath(ARGS.exe)
    os.makedirs(ARGS.work, exist_ok=True)
    CASES[ARGS.case]()
    if FAILURES:
        print("%d failure(s) in %s" % (len(FAILURES), ARGS.case))
        return 1
    # Failed cases keep their files for a look; passed ones leave nothing.
    for folder in FOLDERS:
        shutil.rmtree(folder, ignore_errors=True)
    print("%s: all checks passed" % ARGS.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
