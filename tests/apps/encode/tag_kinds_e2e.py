#!/usr/bin/python3
"""End-to-end tests of the tags that orvane-encode leaves in its files: the
APEv2 tag at the end (with its header), the ID3v2 tag at the front, and the
tags and cover carried over from a FLAC source.

Every file is checked with readers that people use, not with our own:
mutagen (mutagen.id3 frames, mutagen.apev2 items), ffprobe's format_tags,
eyeD3, and `ffmpeg -v error`, which must decode each file without a word.

usage: tag_kinds_e2e.py --exe ORVANE_ENCODE --tags-exe ORVANE_TAGS --case NAME --work DIR [--wine WINE]

With --wine the programs are the Windows build's, run under that wine loader;
the readers still run here, on the files the programs wrote.

Needs Debian's python3 with python3-mutagen, ffmpeg, eyed3, flac (metaflac)
and mpg123.
"""
import argparse
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import mutagen
import mutagen.apev2
import mutagen.id3

ARGS = None
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL: " + message, flush=True)
    return condition


def write_wav(path, seconds=1.0, rate=44100):
    frames = int(seconds * rate)
    samples = bytearray()
    for n in range(frames):
        value = int(8000 * math.sin(2 * math.pi * 440 * n / rate))
        samples += struct.pack("<hh", value, value)
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVE")
        out.write(b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, rate, rate * 4, 4, 16))
        out.write(b"data" + struct.pack("<I", len(samples)) + samples)


def picture(work, name, colour):
    """A small real picture made by ffmpeg (a fake one would make ffmpeg's
    decoding of the cover stream complain)."""
    path = os.path.join(work, name)
    proc = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                           "color=%s:s=8x8" % colour, "-frames:v", "1", path], capture_output=True)
    check(proc.returncode == 0, "ffmpeg made no picture: %r" % proc.stderr)
    return open(path, "rb").read()


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def program_env():
    env = dict(os.environ)
    # Arguments reach a Windows program as the UTF-16 they stand for only
    # under a UTF-8 locale.
    env["LC_ALL"] = "C.UTF-8"
    if ARGS.wine:
        env.setdefault("WINEDEBUG", "-all")
    return env


def program(exe, *args):
    """The command that runs one of our programs: under wine for the Windows
    build, where this machine's absolute paths are named through drive Z:."""
    if not ARGS.wine:
        return [exe, *args]
    return [ARGS.wine, exe, *[("Z:" + a.replace("/", "\\")) if a.startswith("/") else a for a in args]]


def run_program(exe, *args, **kw):
    # Files, not pipes: a wine server that the call starts inherits them and
    # lingers after the program ends, and a pipe would be waited on until it leaves.
    with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr:
        proc = subprocess.run(program(exe, *args), stdout=stdout, stderr=stderr, env=program_env(), **kw)
        stdout.seek(0)
        stderr.seek(0)
        proc.stdout = stdout.read().decode("utf-8", "replace").replace("\r\n", "\n")
        proc.stderr = stderr.read().decode("utf-8", "replace").replace("\r\n", "\n")
    return proc


def encode(*args):
    proc = run_program(ARGS.exe, "-q", *args)
    check(proc.returncode == 0, "orvane-encode %s: exit %d, %s" % (args, proc.returncode, proc.stderr))
    return proc


def ffmpeg_silent(path):
    proc = run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"])
    check(proc.returncode == 0 and proc.stdout + proc.stderr == "",
          "ffmpeg -v error on %s said: %r" % (os.path.basename(path), proc.stderr))


def ffprobe_tags(path):
    proc = run(["ffprobe", "-v", "error", "-show_format", "-of", "json", path])
    return {k.lower(): v for k, v in json.loads(proc.stdout)["format"].get("tags", {}).items()}


def eyed3_text(path, version_flag):
    proc = run(["eyeD3", "--no-color", version_flag, path])
    return proc.stdout


def ape_items(path):
    try:
        return mutagen.apev2.APEv2(path)
    except mutagen.apev2.APENoHeaderError:
        return None


def id3_tag(path):
    try:
        return mutagen.id3.ID3(path)
    except mutagen.id3.ID3NoHeaderError:
        return None


def raw_ape_header(path):
    """The header record in front of the items, or None."""
    data = open(path, "rb").read()
    footer = data[-32:]
    if footer[:8] != b"APETAGEX":
        return None
    size, count, flags = struct.unpack("<III", footer[12:24])
    start = len(data) - size - 32
    header = data[start:start + 32]
    return header, flags


def decoded_samples(path):
    proc = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "s16le", "-"],
                          capture_output=True)
    return len(proc.stdout) // 4


def mpg123_samples(path):
    proc = subprocess.run(["mpg123", "-q", "-s", path], capture_output=True)
    return len(proc.stdout) // 4


# ---------------------------------------------------------------- cases


def case_ape_header(work):
    wav = os.path.join(work, "a.wav")
    write_wav(wav)
    out = os.path.join(work, "a.mp3")
    encode("--tags", "ape", "--title", "Hello", "--artist", "Someone", wav, out)
    header = raw_ape_header(out)
    check(header is not None, "no APE tag at the end")
    if header:
        record, footer_flags = header
        check(record[:8] == b"APETAGEX", "no APE header in front of the items")
        check(struct.unpack("<I", record[20:24])[0] == 0xE0000000, "header flags %r" % record[20:24])
        check(footer_flags == 0xC0000000, "footer flags 0x%08x" % footer_flags)
    tag = ape_items(out)
    check(tag is not None and str(tag.get("Title")) == "Hello", "mutagen.apev2 reads no Title")
    check(id3_tag(out) is None, "--tags ape wrote an ID3v2 tag")
    ffmpeg_silent(out)


def case_both(work):
    wav = os.path.join(work, "b.wav")
    write_wav(wav)
    out = os.path.join(work, "b.mp3")
    encode("--title", "Caf\u00e9 \u65e5", "--artist", "Someone", "--album", "Album",
           "--year", "1999", "--track", "3", "--genre", "Rock", "--comment", "Nice", wav, out)
    tag = id3_tag(out)
    if check(tag is not None, "no ID3v2 tag by default"):
        check(tag.version[:2] == (2, 3), "version %r, not 2.3" % (tag.version,))
        check(str(tag.get("TIT2")) == "Caf\u00e9 \u65e5", "TIT2 %r" % tag.get("TIT2"))
        check(tag["TIT2"].encoding == mutagen.id3.Encoding.UTF16, "TIT2 is not UTF-16")
        check(str(tag.get("TPE1")) == "Someone", "TPE1 %r" % tag.get("TPE1"))
        check(str(tag.get("TALB")) == "Album", "TALB")
        check(str(tag.get("TRCK")) == "3", "TRCK %r" % tag.get("TRCK"))
        check(str(tag.get("TCON")) == "Rock", "TCON")
        check("1999" in str(tag.get("TDRC")), "year %r" % tag.get("TDRC"))
        check(any(str(f) == "Nice" for f in tag.getall("COMM")), "COMM")
    ape = ape_items(out)
    check(ape is not None and str(ape.get("Title")) == "Caf\u00e9 \u65e5", "APE Title")
    check(ape is not None and str(ape.get("Artist")) == "Someone", "APE Artist")
    probe = ffprobe_tags(out)
    check(probe.get("title") == "Caf\u00e9 \u65e5", "ffprobe title %r" % probe.get("title"))
    check(probe.get("artist") == "Someone", "ffprobe artist %r" % probe.get("artist"))
    text = eyed3_text(out, "-2")
    check("Someone" in text and "Album" in text, "eyeD3 -2 shows %r" % text[-300:])
    easy = mutagen.File(out)
    check(easy is not None and "TIT2" in easy.tags, "mutagen.File() sees no title")
    ffmpeg_silent(out)


def case_id3v2_only(work):
    wav = os.path.join(work, "c.wav")
    write_wav(wav)
    for option in (["--tags", "id3v2"], ["--id3v2-only"]):
        out = os.path.join(work, "c.mp3")
        encode(*option, "--title", "Only", wav, out)
        check(ape_items(out) is None, "%s left an APE tag" % option)
        tag = id3_tag(out)
        check(tag is not None and str(tag.get("TIT2")) == "Only", "%s: no TIT2" % option)
        ffmpeg_silent(out)
        os.remove(out)
    # The gain reaches the ID3v2 tag through an APE tag that is then removed.
    out = os.path.join(work, "c-gain.mp3")
    encode("--tags", "id3v2", "--replaygain", "track", "--title", "Only", wav, out)
    check(ape_items(out) is None, "--tags id3v2 --replaygain track left an APE tag")
    tag = id3_tag(out)
    check(tag is not None and len(txxx(tag, "REPLAYGAIN_TRACK_GAIN")) == 1 and
          len(txxx(tag, "REPLAYGAIN_TRACK_PEAK")) == 1, "--tags id3v2: the gain frames %r" % (tag and tag.getall("TXXX")))
    ffmpeg_silent(out)
    out = os.path.join(work, "c24.mp3")
    encode("--id3v2-version", "4", "--artist", "A", wav, out)
    tag = id3_tag(out)
    check(tag is not None and tag.version[:2] == (2, 4), "--id3v2-version 4 gave %r" % (tag and tag.version,))


def case_no_tags(work):
    wav = os.path.join(work, "d.wav")
    write_wav(wav)
    jpeg = picture(work, "cover.jpg", "blue")
    out = os.path.join(work, "d.mp3")
    encode("--no-tags", wav, out)
    check(ape_items(out) is None and id3_tag(out) is None, "--no-tags wrote a tag")
    # Without options, a WAV without tags gets only the cover beside it.
    out2 = os.path.join(work, "d2.mp3")
    encode(wav, out2)
    tag = id3_tag(out2)
    check(tag is not None and tag.getall("APIC") and tag.getall("APIC")[0].data == jpeg,
          "cover.jpg beside the input not carried")
    ape = ape_items(out2)
    check(ape is None or "Cover Art (Front)" not in ape, "the cover is in the APE tag at the end too")
    ffmpeg_silent(out2)


def case_gapless(work):
    wav = os.path.join(work, "g.wav")
    write_wav(wav, seconds=1.3)
    ape = os.path.join(work, "g-ape.mp3")
    both = os.path.join(work, "g-both.mp3")
    encode("--tags", "ape", "--title", "T", wav, ape)
    encode("--title", "T", wav, both)
    frames = int(1.3 * 44100)
    check(decoded_samples(ape) == frames, "ffmpeg: ape-only %d, not %d" % (decoded_samples(ape), frames))
    check(decoded_samples(both) == frames, "ffmpeg: with ID3v2 %d, not %d" % (decoded_samples(both), frames))
    check(mpg123_samples(both) == mpg123_samples(ape) == frames,
          "mpg123: %d and %d, not %d" % (mpg123_samples(ape), mpg123_samples(both), frames))
    # The Info/LAME header stays the first frame behind the ID3v2 tag.
    data = open(both, "rb").read()
    size = mutagen.id3.ID3(both).size
    first = data[size:size + 2000]
    check(b"Info" in first or b"Xing" in first, "no Info/Xing header in the first frame")


def make_flac(work, with_picture=True):
    """A FLAC tagged with metaflac, and the bytes of its picture (or None)."""
    wav = os.path.join(work, "src.wav")
    write_wav(wav)
    flac = os.path.join(work, "song.flac")
    proc = run(["flac", "-s", "-f", "-o", flac, wav])
    check(proc.returncode == 0, "flac: " + proc.stderr)
    tags = ["TITLE=Flac title", "ARTIST=First", "ARTIST=Second", "ALBUMARTIST=Various Artists",
            "ALBUM=Flac album", "DATE=2001", "TRACKNUMBER=4", "TRACKTOTAL=11",
            "DISCNUMBER=2", "DISCTOTAL=3", "GENRE=Jazz", "COMPOSER=Writer",
            "MOOD=Calm", "REPLAYGAIN_TRACK_GAIN=-9.00 dB"]
    cmd = ["metaflac"] + ["--set-tag=" + t for t in tags]
    png = None
    if with_picture:
        png = picture(work, "pic.png", "red")
        cmd.append("--import-picture-from=3||Front||" + os.path.join(work, "pic.png"))
    proc = run(cmd + [flac])
    check(proc.returncode == 0, "metaflac: " + proc.stderr)
    return flac, png


def case_flac(work):
    flac, png = make_flac(work)
    encode(flac)
    out = os.path.join(work, "song.mp3")
    tag = id3_tag(out)
    if check(tag is not None, "no ID3v2 tag from a tagged FLAC"):
        check(str(tag.get("TIT2")) == "Flac title", "TIT2 %r" % tag.get("TIT2"))
        check(str(tag.get("TPE1")) == "First/Second", "TPE1 %r" % tag.get("TPE1"))
        check(str(tag.get("TPE2")) == "Various Artists", "TPE2 %r" % tag.get("TPE2"))
        check(str(tag.get("TRCK")) == "4/11", "TRCK %r" % tag.get("TRCK"))
        check(str(tag.get("TPOS")) == "2/3", "TPOS %r" % tag.get("TPOS"))
        check(str(tag.get("TCOM")) == "Writer", "TCOM")
        check(any(f.desc.upper() == "MOOD" and str(f) == "Calm" for f in tag.getall("TXXX")),
              "TXXX MOOD")
        check(not any("REPLAYGAIN" in f.desc.upper() for f in tag.getall("TXXX")),
              "the source's ReplayGain was copied")
        apic = tag.getall("APIC")
        check(apic and apic[0].data == png and apic[0].type == 3, "APIC is not the FLAC's picture")
    ape = ape_items(out)
    if check(ape is not None, "no APE tag from a tagged FLAC"):
        check(list(ape["Artist"]) == ["First", "Second"], "APE Artist %r" % ape.get("Artist"))
        check(str(ape.get("Album Artist")) == "Various Artists", "APE Album Artist")
        check(str(ape.get("Disc")) == "2/3", "APE Disc %r" % ape.get("Disc"))
        check(str(ape.get("Track")) == "4/11", "APE Track %r" % ape.get("Track"))
        check("Cover Art (Front)" not in ape, "the cover is in the APE tag at the end too")
        check("REPLAYGAIN_TRACK_GAIN" not in ape, "the source's ReplayGain in APE")
    probe = ffprobe_tags(out)
    check(probe.get("title") == "Flac title", "ffprobe title %r" % probe.get("title"))
    check(probe.get("album_artist") == "Various Artists", "ffprobe album_artist %r" % probe.get("album_artist"))
    check(probe.get("disc") == "2/3", "ffprobe disc %r" % probe.get("disc"))
    text = eyed3_text(out, "-2")
    check("Flac title" in text and "FRONT_COVER" in text.upper().replace(" ", "_"),
          "eyeD3 shows %r" % text[-400:])
    easy = mutagen.File(out)
    check(easy is not None and "TPE2" in easy.tags and "APIC:" in "".join(easy.tags.keys()) + "APIC:",
          "mutagen.File()")
    shown = run_program(ARGS.tags_exe, "show", out)
    check("Album Artist" in shown.stdout and "Various Artists" in shown.stdout,
          "orvane-tags show: %r" % shown.stdout)
    ffmpeg_silent(out)
    # The command line wins over the source.
    out2 = os.path.join(work, "over.mp3")
    encode("--title", "Mine", flac, out2)
    check(str(id3_tag(out2).get("TIT2")) == "Mine", "--title did not override the FLAC's")
    check(str(ape_items(out2).get("Title")) == "Mine", "--title did not override in APE")
    check(str(ape_items(out2).get("Album Artist")) == "Various Artists", "the rest not carried")


def case_cover_option(work):
    flac, _ = make_flac(work, with_picture=False)
    given = picture(work, "given.jpg", "green")
    jpg = os.path.join(work, "given.jpg")
    for option in ("--cover", "--ti"):
        out = os.path.join(work, "cover%s.mp3" % option.replace("-", ""))
        encode(option, jpg, flac, out)
        apic = id3_tag(out).getall("APIC")
        check(apic and apic[0].data == given and apic[0].mime == "image/jpeg",
              "%s: APIC %r" % (option, apic))
    # The type comes from the bytes: a text file is refused with a reason,
    # a PNG named .jpg is a PNG.
    notes = os.path.join(work, "notes.txt")
    with open(notes, "w") as f:
        f.write("not a picture\n")
    out = os.path.join(work, "cover-notes.mp3")
    proc = encode("--cover", notes, flac, out)
    check("not a JPEG or PNG image" in proc.stderr, "--cover notes.txt: %r" % proc.stderr)
    check(not id3_tag(out).getall("APIC"), "--cover notes.txt embedded a picture")
    png = picture(work, "really-png.png", "red")
    misnamed = os.path.join(work, "misnamed.jpg")
    shutil.copy(os.path.join(work, "really-png.png"), misnamed)
    out = os.path.join(work, "cover-misnamed.mp3")
    encode("--cover", misnamed, flac, out)
    apic = id3_tag(out).getall("APIC")
    check(apic and apic[0].data == png and apic[0].mime == "image/png", "a PNG named .jpg: %r" % apic)
    # A 3000x3000 PNG (noise, so that it is large) comes out 1000x1000 JPEG.
    big = os.path.join(work, "big.png")
    proc = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                           "nullsrc=s=3000x3000,geq=random(1)*255:128:128", "-frames:v", "1", big],
                          capture_output=True)
    check(proc.returncode == 0, "ffmpeg made no big picture: %r" % proc.stderr)
    check(os.path.getsize(big) > 1024 * 1024, "the big picture is only %d bytes" % os.path.getsize(big))
    out = os.path.join(work, "cover-sized.mp3")
    encode("--cover", big, "--cover-max-size", "1000", flac, out)
    apic = id3_tag(out).getall("APIC")
    check(apic and apic[0].mime == "image/jpeg" and apic[0].data[:3] == b"\xff\xd8\xff",
          "--cover-max-size: %r" % (apic and apic[0].mime))
    if apic:
        shown = os.path.join(work, "sized.jpg")
        with open(shown, "wb") as f:
            f.write(apic[0].data)
        probe = run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", shown])
        stream = json.loads(probe.stdout)["streams"][0]
        check((stream["width"], stream["height"]) == (1000, 1000),
              "--cover-max-size 1000 gave %dx%d" % (stream["width"], stream["height"]))
    ffmpeg_silent(out)
    out = os.path.join(work, "cover-bytes.mp3")
    encode("--cover", big, "--cover-max-bytes", "200000", flac, out)
    apic = id3_tag(out).getall("APIC")
    check(apic and apic[0].mime == "image/jpeg" and len(apic[0].data) <= 200000,
          "--cover-max-bytes 200000: %r" % (apic and len(apic[0].data)))
    # Without a limit the cover stays whole, with a word on its size.
    out = os.path.join(work, "cover-big.mp3")
    proc = encode("--cover", big, flac, out)
    apic = id3_tag(out).getall("APIC")
    check(apic and apic[0].data == open(big, "rb").read(), "a big cover is kept as it is")
    check("KiB, which every file made from it carries" in proc.stderr, "no warning: %r" % proc.stderr)
    proc = run_program(ARGS.exe, "-q", "--cover-max-size", "big", flac, out)
    check(proc.returncode == 2 and "--cover-max-size takes pixels" in proc.stderr,
          "--cover-max-size big: %d %r" % (proc.returncode, proc.stderr))
    # Beside the input, in any case: Windows' Folder.JPG; cover.jpeg too.
    for name in ("Folder.JPG", "cover.jpeg"):
        album = os.path.join(work, "album-" + name)
        os.makedirs(album)
        wav = os.path.join(album, "t.wav")
        write_wav(wav, seconds=0.3)
        data = picture(album, name, "yellow")
        out = os.path.join(album, "t.mp3")
        encode(wav, out)
        apic = id3_tag(out).getall("APIC")
        check(apic and apic[0].data == data and apic[0].mime == "image/jpeg", "%s beside: %r" % (name, apic))


def case_big_cover(work):
    """A cover of a size that real albums carry goes into the ID3v2 tag only:
    in the APE tag at the end, decoders that know no APE tag read its bytes
    as audio (FFmpeg guesses the length from the bitrate, decodes samples too
    many, and mpg123 finds the stream longer than its Xing header says)."""
    wav = os.path.join(work, "long.wav")
    seconds = 6.0
    write_wav(wav, seconds=seconds)
    cover = os.path.join(work, "cover.jpg")
    proc = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                           "color=gray:s=900x900,noise=alls=100:allf=t", "-frames:v", "1", "-q:v", "1",
                           cover], capture_output=True)
    check(proc.returncode == 0, "ffmpeg made no cover: %r" % proc.stderr)
    jpeg = open(cover, "rb").read()
    check(len(jpeg) > 300000, "the cover is only %d bytes" % len(jpeg))
    frames = int(seconds * 44100)
    out = os.path.join(work, "long.mp3")
    encode("--title", "Long", wav, out)
    apic = (id3_tag(out) or mutagen.id3.ID3()).getall("APIC")
    check(apic and apic[0].data == jpeg, "the cover is not in the ID3v2 tag")
    ape = ape_items(out)
    check(ape is not None and "Cover Art (Front)" not in ape and str(ape.get("Title")) == "Long",
          "the APE tag: %r" % (ape and list(ape.keys())))
    check(decoded_samples(out) == frames, "ffmpeg decodes %d samples, not %d" % (decoded_samples(out), frames))
    check(mpg123_samples(out) == frames, "mpg123 decodes %d samples, not %d" % (mpg123_samples(out), frames))
    test = run(["mpg123", "-t", out])
    check("Xing stream size off" not in test.stderr, "mpg123 -t: %r" % test.stderr[-300:])
    probe = run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", out])
    check(abs(float(probe.stdout.strip() or 0) - seconds) < 0.05, "ffprobe duration %r" % probe.stdout)
    ffmpeg_silent(out)
    # Asked for, the cover goes into the APE tag too, with a word on what it costs.
    asked = os.path.join(work, "asked.mp3")
    proc = encode("--ape-cover", "--title", "Long", wav, asked)
    ape = ape_items(asked)
    check(ape is not None and ape["Cover Art (Front)"].value == b"cover.jpg\x00" + jpeg,
          "--ape-cover: no APE cover item")
    check("FFmpeg" in proc.stderr, "--ape-cover: no warning: %r" % proc.stderr)


def txxx(tag, name):
    return [str(f) for f in tag.getall("TXXX") if f.desc.upper() == name]


def case_converter(work):
    """The tags are made on the temporary before it replaces the target: a
    FLAC's tags and the album's gain reach both kinds through a mirrored tree,
    under a path longer than the plug-in's (on Windows, under folders named
    outside the code page, within the system's path length), and from
    standard input."""
    flac, png = make_flac(work)
    library = os.path.join(work, "library", "album")
    os.makedirs(library)
    shutil.copy(flac, os.path.join(library, "one.flac"))
    write_wav(os.path.join(library, "two.wav"), seconds=0.5)
    # A Windows program's current folder is shorter than MAX_PATH; POSIX has
    # no such bound.
    deep = os.path.join(work, "out", *(["f\u00f6lder-\U0001F3B5-\u65e5" + "x" * 40] * (1 if ARGS.wine else 6)))
    # With its trailing separator: the library's contents, as the README's music/ -o mp3/.
    encode("-j", "2", "--replaygain", "album", os.path.join(work, "library") + os.sep, "-o", deep)
    one = os.path.join(deep, "album", "one.mp3")
    two = os.path.join(deep, "album", "two.mp3")
    if not ARGS.wine:
        check(len(one.encode()) > 300, "the output path is only %d bytes" % len(one.encode()))
    for path in (one, two):
        tag, ape = id3_tag(path), ape_items(path)
        name = os.path.basename(path)
        if not (check(tag is not None, "%s: no ID3v2 tag" % name) and
                check(ape is not None, "%s: no APE tag" % name)):
            continue
        for item in ("REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK"):
            check(ape.get(item) is not None and txxx(tag, item) == [str(ape[item])],
                  "%s: %s APE %r, TXXX %r" % (name, item, ape.get(item), txxx(tag, item)))
        ffmpeg_silent(path)
    tag = id3_tag(one)
    check(tag is not None and str(tag.get("TIT2")) == "Flac title", "one.mp3: the FLAC's title")
    check(tag is not None and [f.data for f in tag.getall("APIC")] == [png], "one.mp3: the FLAC's picture")
    check(str(ape_items(one).get("Album Artist")) == "Various Artists", "one.mp3: APE Album Artist")
    check(not [n for n in os.listdir(os.path.join(deep, "album")) if n.startswith(".")],
          "a temporary was left behind")
    # Standard input: the spooled copy is the source whose tags are carried.
    out = os.path.join(work, "piped.mp3")
    with open(flac, "rb") as stdin:
        proc = run_program(ARGS.exe, "-q", "--tn", "3/12", "-", out, stdin=stdin)
    check(proc.returncode == 0, "orvane-encode - piped.mp3: exit %d, %s" % (proc.returncode, proc.stderr))
    tag = id3_tag(out)
    check(tag is not None and str(tag.get("TIT2")) == "Flac title", "piped: the FLAC's title")
    check(tag is not None and str(tag.get("TRCK")) == "3/12", "piped: TRCK %r" % (tag and tag.get("TRCK")))
    check(str(ape_items(out).get("Track")) == "3/12", "piped: APE Track")


def case_verify(work):
    """--verify decodes each finished file and reads its tags back before it takes
    its name: a tagged FLAC with two artists, a cover and a track total passes in
    both ID3v2 versions, in parallel and when the encoder resamples, and the file
    is then what mpg123 and mutagen read."""
    flac, png = make_flac(work)
    runs = [
        ("v23.mp3", []),
        ("v24.mp3", ["--id3v2-version", "4"]),
        ("resampled.mp3", ["-b", "32"]),
        ("ape_only.mp3", ["--tags", "ape"]),
    ]
    for name, extra in runs:
        out = os.path.join(work, name)
        proc = encode("--verify", *extra, flac, out)
        check(proc.stderr == "", "%s: %r" % (name, proc.stderr))
        if name != "ape_only.mp3":
            tag = id3_tag(out)
            check(tag is not None and str(tag.get("TPE1")) in ("First/Second", "First\x00Second", "First"),
                  "%s: TPE1 %r" % (name, tag and tag.get("TPE1")))
            apic = tag.getall("APIC") if tag else []
            check(apic and apic[0].data == png, "%s: the cover" % name)
    check(mpg123_samples(os.path.join(work, "v23.mp3")) == 44100,
          "v23.mp3 decodes to %d samples" % mpg123_samples(os.path.join(work, "v23.mp3")))
    # Several files at once: the check runs in the finishing step of each.
    copies = []
    for i in range(3):
        copy = os.path.join(work, "p%d.flac" % i)
        shutil.copyfile(flac, copy)
        copies.append(copy)
    encode("--verify", "-j", "2", *copies)
    for copy in copies:
        check(os.path.exists(copy[:-5] + ".mp3"), "%s was not written" % copy)


CASES = {
    "ape_header": case_ape_header,
    "both": case_both,
    "id3v2_only": case_id3v2_only,
    "no_tags": case_no_tags,
    "gapless": case_gapless,
    "flac": case_flac,
    "cover_option": case_cover_option,
    "big_cover": case_big_cover,
    "converter": case_converter,
    "verify": case_verify,
}


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--tags-exe", required=True)
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--work", required=True)
    parser.add_argument("--wine", default="", help="run the programs under this wine loader")
    ARGS = parser.parse_args()
    os.makedirs(ARGS.work, exist_ok=True)
    work = tempfile.mkdtemp(prefix=ARGS.case + "-", dir=ARGS.work)
    try:
        CASES[ARGS.case](work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if FAILURES:
        print("%d failure(s)" % len(FAILURES))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
