"""A Windows zip as a user gets it: exactly the files INSTALL.txt lists, in one
folder named after the archive; the plug-in a PE image of the zip's width with
its six exports and nothing but system imports; the programs and lame_enc.dll
importing only system DLLs; no debug sections left; LAME's licence and the
exact source package version beside its DLL; the project's MIT licence as
LICENSE.txt; INSTALL.txt naming the source archive that goes with the zip
(beside it, or --source-archive) and its SHA-256, which the archive has.

With --wine WINE64 it also unpacks the zip into a fresh folder and a fresh wine
prefix and runs the programs from there: --version names the plug-in beside
them and LAME, a WAV is encoded and tagged, and mutagen reads the result.

usage: check_win_zip.py --zip ZIP --width win32|win64 --version VERSION
                        [--source-archive TAR_XZ] [--wine WINE64 --wineserver WINESERVER64]
"""
import argparse
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import wave
import zipfile

ARGS = None
EXPORTS = {"QueryEncoder", "OpenEx", "Open", "Write", "Close", "Configure"}
# What a plain Windows installation has; the C runtime is msvcrt.
SYSTEM_DLLS = re.compile(r"^(kernel32|user32|gdi32|advapi32|comctl32|comdlg32|shell32|shlwapi|ole32|"
                         r"version|msvcrt|ws2_32|api-ms-win-[a-z0-9-]+)\.dll$")
FILES = ["orvane_mp3.dll", "lame_enc.dll", "orvane-encode.exe", "orvane-tags.exe", "INSTALL.txt", "LICENSE.txt",
         "LAME-SOURCE.txt", "LAME-COPYING.txt", "LAME-LICENSE.txt", "LIBRARIES-SOURCE.txt"]
# The source packages of the libraries linked into the programs, each of which
# must come with its licence texts under licences/.
LIBRARY_PACKAGES = ["libogg", "libvorbis", "flac", "opus", "libsndfile", "libebur128", "mpg123", "taglib"]


def objdump():
    return ("i686" if ARGS.width == "win32" else "x86_64") + "-w64-mingw32-objdump"


def top_folder():
    return os.path.basename(ARGS.zip)[:-len(".zip")]


def write_wav(path, frames=44100 * 2):
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(b"".join(struct.pack("<hh", (i * 37) % 4000 - 2000, (i * 11) % 3000 - 1500)
                               for i in range(frames)))


class Contents(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="orvane_zip_")
        with zipfile.ZipFile(ARGS.zip) as z:
            cls.names = z.namelist()
            z.extractall(cls.folder)
        cls.top = os.path.join(cls.folder, top_folder())

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def dump(self, name, flag):
        return subprocess.run([objdump(), flag, os.path.join(self.top, name)], check=True,
                              capture_output=True, text=True).stdout

    def test_one_folder_with_the_listed_files(self):
        files = sorted(n[len(top_folder()) + 1:] for n in self.names if not n.endswith("/"))
        self.assertEqual(sorted(FILES), [f for f in files if not f.startswith("licences/")])
        licences = [f[len("licences/"):] for f in files if f.startswith("licences/")]
        for package in LIBRARY_PACKAGES:
            self.assertTrue([f for f in licences if f.startswith(package + "-")],
                            "no licence text for %s in %r" % (package, licences))
        self.assertTrue(all(n.startswith(top_folder() + "/") for n in self.names), self.names)
        self.assertIn("-" + ARGS.version + "-" + ARGS.width, top_folder())

    def test_images_have_the_width_and_only_system_imports(self):
        fmt = "pei-i386" if ARGS.width == "win32" else "pei-x86-64"
        for name in ["orvane_mp3.dll", "lame_enc.dll", "orvane-encode.exe", "orvane-tags.exe"]:
            with self.subTest(name=name):
                self.assertRegex(self.dump(name, "-f"), "file format " + fmt + "\n")
                imports = {m.lower() for m in re.findall(r"DLL Name: (\S+)", self.dump(name, "-p"))}
                self.assertTrue(imports, name + " imports nothing: not a PE image objdump reads")
                self.assertEqual(set(), {m for m in imports if not SYSTEM_DLLS.match(m)})

    def test_plugin_exports_the_six_names_and_nothing_else(self):
        table = self.dump("orvane_mp3.dll", "-p")
        section = table[table.index("[Ordinal/Name Pointer] Table"):]
        names = set(re.findall(r"^\s*\[\s*\d+\] (\S+)$", section, re.M))
        self.assertEqual(EXPORTS, names)

    def test_no_debug_information_left(self):
        for name in ["orvane_mp3.dll", "lame_enc.dll", "orvane-encode.exe", "orvane-tags.exe"]:
            with self.subTest(name=name):
                self.assertNotIn(".debug_", self.dump(name, "-h"))

    def test_lame_source_and_licence(self):
        with open(os.path.join(self.top, "LAME-SOURCE.txt")) as f:
            source = f.read()
        # The Debian version with its revision, and the files with their checksums.
        self.assertRegex(source, r"source package lame, version \d+\.\d+-\d+")
        self.assertRegex(source, r"sha256 [0-9a-f]{64} \d+ lame_[0-9.]+\.orig\.tar\.gz")
        with open(os.path.join(self.top, "LAME-COPYING.txt"), errors="replace") as f:
            self.assertIn("GNU LIBRARY GENERAL PUBLIC LICENSE", f.read().upper())
        with open(os.path.join(self.top, "INSTALL.txt"), "rb") as f:
            install = f.read().decode("ascii")
        self.assertIn("\r\n", install)  # Notepad's line ends
        for name in FILES[:4]:
            self.assertIn(name, install)

    def test_mit_licence(self):
        with open(os.path.join(self.top, "LICENSE.txt"), "rb") as f:
            text = f.read().decode("ascii")
        self.assertTrue(text.startswith("MIT License\r\n\r\nCopyright (c) 2026 The Orvane developers\r\n"), text[:80])
        self.assertIn("Permission is hereby granted, free of charge, to any person obtaining a copy\r\n", text)
        self.assertNotIn("\n", text.replace("\r\n", ""))
        with open(os.path.join(self.top, "INSTALL.txt"), "rb") as f:
            self.assertIn("LICENSE.txt", f.read().decode("ascii"))

    def test_install_txt_names_the_source_archive_and_its_hash(self):
        archive = ARGS.source_archive or os.path.join(os.path.dirname(os.path.abspath(ARGS.zip)),
                                                      "orvane-mp3-%s-source.tar.xz" % ARGS.version)
        self.assertTrue(os.path.isfile(archive), "no source archive %s beside the zip" % archive)
        with open(archive, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        with open(os.path.join(self.top, "INSTALL.txt"), "rb") as f:
            install = f.read().decode("ascii").replace("\r\n", "\n")
        # The name and the hash on lines of their own, so that a reader can copy them.
        self.assertRegex(install, r"\n +%s\n" % re.escape(os.path.basename(archive)))
        self.assertRegex(install, r"\n +SHA-256 %s\n" % digest)


class UnderWine(unittest.TestCase):
    """The programs straight from the unpacked zip, in a prefix that has never
    seen this project: they find the plug-in and lame_enc.dll beside them."""

    @classmethod
    def setUpClass(cls):
        if not ARGS.wine:
            raise unittest.SkipTest("no --wine: the programs are not run (checked statically only)")
        cls.folder = tempfile.mkdtemp(prefix="orvane_zip_wine_")
        with zipfile.ZipFile(ARGS.zip) as z:
            z.extractall(os.path.join(cls.folder, "unpacked"))
        cls.top = os.path.join(cls.folder, "unpacked", top_folder())
        cls.env = dict(os.environ, WINEPREFIX=os.path.join(cls.folder, "prefix"), WINEDEBUG="-all",
                       WINEDLLOVERRIDES="mscoree,mshtml=")
        subprocess.run([ARGS.wine, "wineboot", "--init"], env=cls.env, check=True,
                       capture_output=True, timeout=300)
        subprocess.run([ARGS.wineserver, "--wait"], env=cls.env, timeout=120)
        cls.work = os.path.join(cls.folder, "work")
        os.makedirs(cls.work)

    @classmethod
    def tearDownClass(cls):
        subprocess.run([ARGS.wineserver, "-k"], env=cls.env, timeout=60)
        shutil.rmtree(cls.folder)

    def run_exe(self, exe, *args):
        done = subprocess.run([ARGS.wine, os.path.join(self.top, exe), *args], env=self.env,
                              cwd=self.work, capture_output=True, timeout=180)
        return done.returncode, done.stdout.decode("cp1252"), done.stderr.decode("cp1252")

    def test_version_names_plugin_beside_and_lame(self):
        status, out, err = self.run_exe("orvane-encode.exe", "--version")
        self.assertEqual(0, status, err)
        lines = out.replace("\r\n", "\n").splitlines()
        self.assertEqual("orvane-encode " + ARGS.version, lines[0])
        self.assertRegex(lines[1], r"^plug-in: orvane_mp3 " + re.escape(ARGS.version) +
                         r" \(.*unpacked\\" + re.escape(top_folder()) + r"\\orvane_mp3\.dll\)$")
        self.assertRegex(lines[2], r"^encoder library: LAME \d+\.\d{2,}$")
        self.assertRegex(lines[3], r"^Copyright \(c\) 2026 The Orvane developers; MIT licence")
        status, out, err = self.run_exe("orvane-tags.exe", "--version")
        self.assertEqual(0, status, err)
        self.assertEqual(["orvane-tags " + ARGS.version, lines[3]], out.replace("\r\n", "\n").strip().split("\n"))

    def test_encode_and_tag(self):
        import mutagen.apev2
        import mutagen.mp3
        write_wav(os.path.join(self.work, "song.wav"))
        status, _, err = self.run_exe("orvane-encode.exe", "-q", "--title", "Unzipped", "song.wav")
        self.assertEqual(0, status, err)
        status, _, err = self.run_exe("orvane-tags.exe", "set", "song.mp3", "Artist=From the zip")
        self.assertEqual(0, status, err)
        status, out, err = self.run_exe("orvane-tags.exe", "show", "song.mp3")
        self.assertEqual(0, status, err)
        self.assertIn('"Title" = "Unzipped"', out)
        mp3 = os.path.join(self.work, "song.mp3")
        self.assertAlmostEqual(2.0, mutagen.mp3.MP3(mp3).info.length, delta=0.1)
        tag = mutagen.apev2.APEv2(mp3)
        self.assertEqual(("Unzipped", "From the zip"), (str(tag["Title"]), str(tag["Artist"])))

    def test_flac_with_tags_and_gain(self):
        """The libraries linked into the programs work from the zip: a 24-bit FLAC's tags reach the
        ID3v2 tag, its loudness is measured, and orvane-tags measures the MP3 again."""
        import mutagen.id3
        wav = os.path.join(self.work, "deep.wav")
        with wave.open(wav, "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(3)
            w.setframerate(44100)
            w.writeframes(b"".join(struct.pack("<i", (i * 7919) % 200000 - 100000)[:3] * 2 for i in range(44100)))
        flac = os.path.join(self.work, "deep.flac")
        subprocess.run(["flac", "-s", "-f", "-o", flac, wav], check=True, timeout=120)
        subprocess.run(["metaflac", "--set-tag=TITLE=From FLAC", "--set-tag=ARTIST=Zip", flac], check=True,
                       timeout=60)
        status, _, err = self.run_exe("orvane-encode.exe", "-q", "--replaygain", "track", "deep.flac")
        self.assertEqual(0, status, err)
        tag = mutagen.id3.ID3(os.path.join(self.work, "deep.mp3"))
        self.assertEqual(("From FLAC", "Zip"), (str(tag["TIT2"]), str(tag["TPE1"])))
        self.assertTrue(tag.getall("TXXX:REPLAYGAIN_TRACK_GAIN"), tag.pprint())
        status, out, err = self.run_exe("orvane-tags.exe", "gain", "deep.mp3")
        self.assertEqual(0, status, err)
        self.assertIn("deep.mp3: gain ", out)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    parser.add_argument("--width", choices=["win32", "win64"], required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--source-archive")
    parser.add_argument("--wine")
    parser.add_argument("--wineserver")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
