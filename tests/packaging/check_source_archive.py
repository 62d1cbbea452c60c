"""The source archive as someone who received the zips gets it, unpacked into
an empty folder: one top folder; the project's source at the commit, file
for file (git's own object hashes); for every package that the build records
name (LAME-SOURCE.txt, SOURCES.txt) its .dsc at that version with each file
it lists there and matching its SHA-256 and size (an upstream signature or
Debian's changes may lack only where REBUILD.txt says the builds went
without them), and nothing else; REBUILD.txt naming
the two build scripts in the order they run.

usage: check_source_archive.py --archive TAR_XZ --version VERSION
                               [--commit REV] [RECORD...]
"""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest

ARGS = None
TOP_OF_REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def git_blob_hash(path):
    with open(path, "rb") as f:
        data = f.read()
    return hashlib.sha1(b"blob %d\0" % len(data) + data).hexdigest()


def dsc_fields(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    version = re.search(r"^Version: *(\S+)$", text, re.M).group(1)
    source = re.search(r"^Source: *(\S+)$", text, re.M).group(1)
    field = re.search(r"^Checksums-Sha256:\n((?: .*\n?)+)", text, re.M).group(1)
    files = {name: (sum_, int(size)) for sum_, size, name in re.findall(r"^ +([0-9a-f]{64}) (\d+) (\S+)$", field, re.M)}
    return source, version, files


def recorded_packages(path):
    """(package, version) -> {file: (sha256, size)} from a build record."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    found = {}
    heads = list(re.finditer(r"^(?:([a-z0-9][a-z0-9+.-]*) (\S+): |.*source package (\S+), version (\S+):$)", text, re.M))
    for i, head in enumerate(heads):
        body = text[head.end():heads[i + 1].start() if i + 1 < len(heads) else len(text)]
        key = (head.group(1) or head.group(3), head.group(2) or head.group(4))
        found[key] = {name: (sum_, int(size))
                      for sum_, size, name in re.findall(r"^ +sha256 ([0-9a-f]{64}) (\d+) (\S+)$", body, re.M)}
    return found


class SourceArchive(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="orvane_source_archive_")
        with tarfile.open(ARGS.archive) as tar:
            cls.members = tar.getmembers()
            for m in cls.members:
                # Nothing may land outside the folder it is unpacked into.
                if m.name.startswith("/") or ".." in m.name.split("/") or m.islnk() or m.isdev():
                    raise AssertionError("unsafe entry %r" % m.name)
            tar.extractall(cls.folder)
        cls.top = os.path.join(cls.folder, "orvane-mp3-%s-source" % ARGS.version)
        cls.project = os.path.join(cls.top, "orvane-mp3-%s" % ARGS.version)
        cls.debian = os.path.join(cls.top, "debian-sources")
        with open(os.path.join(cls.top, "REBUILD.txt"), encoding="utf-8") as f:
            cls.rebuild = f.read()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_one_top_folder(self):
        self.assertEqual(["orvane-mp3-%s-source" % ARGS.version], os.listdir(self.folder))
        self.assertEqual(["REBUILD.txt", "debian-sources", "orvane-mp3-%s" % ARGS.version],
                         sorted(os.listdir(self.top)))

    def test_project_sources(self):
        for name in ["CMakeLists.txt", "LICENSE", "README.md", "scripts/build-lame-dll.sh",
                     "scripts/build-win-libs.sh", "scripts/package.sh", "scripts/use-sources.sh",
                     "plugin/CMakeLists.txt"]:
            self.assertTrue(os.path.isfile(os.path.join(self.project, name)), name)
        with open(os.path.join(self.project, "CMakeLists.txt")) as f:
            self.assertIn("project(orvane_mp3 VERSION %s " % ARGS.version, f.read())
        with open(os.path.join(self.project, "LICENSE")) as f:
            self.assertTrue(f.read().startswith("MIT License\n\nCopyright (c) 2026 The Orvane developers\n"))

    def test_project_is_the_commit_file_for_file(self):
        if not ARGS.commit:
            self.skipTest("no --commit")
        listing = subprocess.run(["git", "ls-tree", "-r", ARGS.commit], check=True, capture_output=True, text=True,
                                 cwd=TOP_OF_REPOSITORY).stdout
        expected = {}
        for line in listing.splitlines():
            meta, path = line.split("\t", 1)
            mode, kind, obj = meta.split()
            expected[path] = (mode, obj)
        got = {}
        for folder, _, files in os.walk(self.project):
            for name in files:
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, self.project)
                if os.path.islink(path):
                    got[rel] = ("120000", hashlib.sha1(b"blob %d\0" % len(os.readlink(path).encode()) +
                                                       os.readlink(path).encode()).hexdigest())
                else:
                    got[rel] = ("100755" if os.stat(path).st_mode & 0o111 else "100644", git_blob_hash(path))
        self.assertEqual(sorted(expected), sorted(got))
        self.assertEqual(expected, got)

    def packages(self):
        found = {}
        for package in sorted(os.listdir(self.debian)):
            folder = os.path.join(self.debian, package)
            dscs = [n for n in os.listdir(folder) if n.endswith(".dsc")]
            self.assertEqual(1, len(dscs), "%s: %r" % (package, dscs))
            found[package] = (folder, dscs[0]) + dsc_fields(os.path.join(folder, dscs[0]))
        return found

    def test_each_dsc_with_its_files_and_nothing_else(self):
        packages = self.packages()
        self.assertIn("lame", packages)
        for package, (folder, dsc, source, version, files) in packages.items():
            with self.subTest(package=package):
                self.assertEqual(package, source)
                self.assertEqual("%s_%s.dsc" % (package, version.split(":")[-1]), dsc)
                self.assertTrue([n for n in files if ".orig." in n or re.search(r"_[^_]+\.tar\.", n)],
                                "%s lists no source tarball" % dsc)
                present = sorted(n for n in os.listdir(folder) if n != dsc)
                self.assertEqual([], [n for n in present if n not in files], "files the .dsc does not list")
                for name, (sum_, size) in files.items():
                    path = os.path.join(folder, name)
                    if not os.path.exists(path):
                        # Only what the builds did without, which REBUILD.txt names.
                        self.assertTrue(re.search(r"\.(asc|debian\.tar\.\w+)$", name) and
                                        "\n  %s\n" % name in self.rebuild, "%s lacks %s" % (package, name))
                        continue
                    self.assertEqual((sum_, size), (sha256(path), os.path.getsize(path)), name)
                if [n for n in files if ".debian.tar." in n and n not in present]:
                    continue
                # What a rebuild does with it: dpkg-source verifies and unpacks it.
                # dpkg-source takes its options before -x; without a file the
                # .dsc lists (an upstream signature) it can only skip the check.
                check = [] if len(present) == len(files) else ["--no-check"]
                done = subprocess.run(["dpkg-source", "--no-copy"] + check +
                                      ["-x", dsc, os.path.join(self.folder, "x-" + package)],
                                      cwd=folder, capture_output=True, text=True)
                self.assertEqual(0, done.returncode, done.stderr)
                shutil.rmtree(os.path.join(self.folder, "x-" + package))

    def test_every_recorded_package_at_its_version(self):
        if not ARGS.records:
            self.skipTest("no build records named")
        packages = self.packages()
        for record in ARGS.records:
            for (package, version), files in recorded_packages(record).items():
                with self.subTest(record=record, package=package):
                    self.assertTrue(files, "the record lists no files for %s" % package)
                    self.assertIn(package, packages)
                    self.assertEqual((version, files), packages[package][3:])

    def test_rebuild_names_the_two_scripts_in_order(self):
        lame = self.rebuild.index("scripts/build-lame-dll.sh")
        libs = self.rebuild.index("scripts/build-win-libs.sh")
        self.assertLess(lame, libs)
        self.assertIn("scripts/use-sources.sh ../debian-sources", self.rebuild)
        for package in self.packages():
            self.assertRegex(self.rebuild, r"\n  %s +\S+\n" % re.escape(package))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--archive", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--commit")
    parser.add_argument("records", nargs="*")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
