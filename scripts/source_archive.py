"""Writes the source archive that goes with the Windows zips: the project's
source at one commit (git archive), the exact Debian source packages of the
LAME DLL and of every library built into the programs (the .dsc and the
files it lists, as the build scripts downloaded them, each checked against
the build's own record), and REBUILD.txt, which says how to rebuild the zips
with a changed library.

  orvane-mp3-VERSION-source/
    REBUILD.txt
    orvane-mp3-VERSION/             the project at the commit
    debian-sources/PACKAGE/         PACKAGE_VERSION.dsc and its files

The records are the ones the zips carry: LAME-SOURCE.txt beside each LAME DLL
and SOURCES.txt beside each library prefix (scripts/build-lame-dll.sh,
scripts/build-win-libs.sh), which name each package's version and its files'
SHA-256 sums. The files are looked for where those scripts keep their
downloads (.cache/lame/src, .cache/winlibs/src/PACKAGE); a package whose
files are not there (the prefix was copied from the user's cache) is fetched
again at that exact version with apt-get source --download-only into
.cache/sources/, and checked the same way.

The bytes depend on the commit, the records and the source packages only:
entries sorted, every time the commit's (SOURCE_DATE_EPOCH), owner root,
modes 0644 or 0755, xz at one preset in one thread.

usage: source_archive.py --out FILE.tar.xz --version VERSION --commit REV
                         --epoch SECONDS --cache DIR RECORD...
"""
import argparse
import hashlib
import io
import lzma
import os
import re
import subprocess
import sys
import tarfile

SCRIPTS = os.path.dirname(os.path.abspath(__file__))


class Package:
    def __init__(self, name, version):
        self.name = name
        self.version = version
        self.files = {}  # file name -> (sha256, size)
        self.found = {}  # file name -> path on disk, once checked
        # Files that the record says the build went without (a mirror that
        # lacked them): they cannot be shipped, and were not used.
        self.noted = set()
        self.dsc_path = None

    @property
    def dsc_name(self):
        # File names carry the version without its epoch.
        return "%s_%s.dsc" % (self.name, self.version.split(":", 1)[-1])


def fail(message):
    sys.exit("source_archive: " + message)


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


def checksum_lines(text):
    """The "sha256 SUM SIZE NAME" or .dsc "SUM SIZE NAME" lines under a
    record's or a .dsc's Checksums-Sha256 field."""
    files = {}
    for sum_, size, name in re.findall(r"^ +(?:sha256 )?([0-9a-f]{64}) (\d+) (\S+)$", text, re.M):
        files[name] = (sum_, int(size))
    return files


def noted_files(text, files):
    """The listed files that a record's note names: "The mirror lacks ...",
    which scripts/build-win-libs.sh writes when it built without them."""
    notes = " ".join(line for line in text.split("\n")
                     if line.startswith("  ") and not line.startswith(("  sha256 ", "  built with")))
    if "The mirror lacks" not in notes:
        return set()
    return {name for name in files if re.search(r"(^|\s)%s[\s:,;.]" % re.escape(name), notes + " ")}


def parse_record(path):
    """The packages a build record names, with their files' sums."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    packages = []
    lame = re.search(r"from the Debian source package (\S+), version (\S+):\n", text)
    if lame:
        package = Package(lame.group(1), lame.group(2))
        package.files = checksum_lines(text[lame.end():])
        packages.append(package)
    else:
        # SOURCES.txt: "PACKAGE VERSION: LIBRARIES", then its indented lines.
        blocks = re.split(r"^(?=[a-z0-9][a-z0-9+.-]* \S+: )", text, flags=re.M)
        for block in blocks:
            head = re.match(r"([a-z0-9][a-z0-9+.-]*) (\S+): ", block)
            if not head:
                continue
            package = Package(head.group(1), head.group(2))
            package.files = checksum_lines(block)
            package.noted = noted_files(block, package.files)
            packages.append(package)
    if not packages:
        fail("%s names no source package" % path)
    for package in packages:
        if not package.files:
            fail("%s lists no files for %s %s" % (path, package.name, package.version))
    return packages


def read_dsc_files(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    field = re.search(r"^Checksums-Sha256:\n((?: .*\n?)+)", text, re.M)
    return checksum_lines(field.group(1)) if field else {}


def look_in(package, folder):
    """Takes the package's files from folder where they match the record;
    the .dsc only when it lists exactly the record's files."""
    dsc = os.path.join(folder, package.dsc_name)
    if package.dsc_path is None and os.path.isfile(dsc) and read_dsc_files(dsc) == package.files:
        package.dsc_path = dsc
    for name, (sum_, size) in package.files.items():
        path = os.path.join(folder, name)
        if name not in package.found and os.path.isfile(path) and os.path.getsize(path) == size \
                and sha256(path) == sum_:
            package.found[name] = path


def missing(package):
    """What the package still lacks; upstream signatures (.asc) are left out,
    as the build scripts accept a mirror that lacks them."""
    lacking = [n for n in package.files
               if n not in package.found and not n.endswith(".asc") and n not in package.noted]
    if package.dsc_path is None:
        lacking.append(package.dsc_name)
    return lacking


def fetch(package, cache):
    folder = os.path.join(cache, "sources", "%s_%s" % (package.name, package.version.replace(":", "%3a")))
    os.makedirs(folder, exist_ok=True)
    print("source_archive: fetching %s %s (apt-get source --download-only)" % (package.name, package.version),
          file=sys.stderr)
    # apt-get source needs a deb-src entry and lists that know the package.
    subprocess.run(["bash", "-c", 'cd "$1" && source scripts/lib.sh && apt_sources_ready "$2"', "_",
                    os.path.dirname(SCRIPTS), package.name], check=True, stdout=sys.stderr)
    # A mirror may lack the upstream signature: apt-get then fails with every
    # other file there, which look_in checks.
    subprocess.run(["apt-get", "source", "--download-only", "-q", "%s=%s" % (package.name, package.version)],
                   cwd=folder, stdout=sys.stderr)
    look_in(package, folder)


def rebuild_text(version, packages):
    lame = [p for p in packages if p.name == "lame"]
    libraries = [p for p in packages if p.name != "lame"]
    lines = [
        "The Orvane MP3 plug-in %s: the sources of the Windows zips" % version,
        "",
        "orvane-mp3-%s/ is the project's source, under the MIT licence (LICENSE)." % version,
        "debian-sources/ holds the exact Debian source packages that the zips' LAME",
        "DLL and the libraries linked into orvane-encode.exe and orvane-tags.exe",
        "were built from, each as its .dsc file and the files that it lists:",
        "",
    ]
    for p in sorted(packages, key=lambda p: p.name):
        lines.append("  %-12s %s" % (p.name, p.version))
    lacking = sorted(n for p in packages for n in p.files if n not in p.found)
    if lacking:
        lines += ["", "Debian's mirror lacked these files of the .dsc files, which the builds",
                  "did without (a .debian.tar: the upstream tarball was built as it is,",
                  "without Debian's changes; the builds' records say so):"]
        lines += ["  " + n for n in lacking]
    lines += [
        "",
        "The LAME DLL is under the GNU LGPL, and so are several of the libraries",
        "(licences\\ in each zip has every library's terms). To rebuild the zips",
        "with a changed library, on Debian 12 as root:",
        "",
        "  cd orvane-mp3-%s" % version,
        "  scripts/setup.sh package win64 win32",
        "  scripts/use-sources.sh ../debian-sources",
        "",
        "use-sources.sh unpacks each source package where the two build scripts",
        "look for it, so that they build from it instead of fetching it:",
        "LAME into .cache/lame/src/, each library into .cache/winlibs/src/PACKAGE/.",
        "Change the library's source there, then build in this order, for each",
        "width (i686 is the 32-bit zip, x86_64 the 64-bit one):",
        "",
        "  export XDG_CACHE_HOME=$PWD/.cache/user",
        "  scripts/build-lame-dll.sh i686       # .cache/lame/i686/lame_enc.dll",
        "  scripts/build-win-libs.sh i686       # .cache/winlibs/i686: the static libraries",
        "  scripts/build-lame-dll.sh x86_64",
        "  scripts/build-win-libs.sh x86_64",
        "  scripts/package.sh win32 win64       # dist/orvane-mp3-%s-win32.zip, -win64.zip" % version,
        "",
        "XDG_CACHE_HOME: both scripts keep what they built in the user's cache",
        "(~/.cache/orvane) and copy it into a new tree instead of building again;",
        "a fresh cache folder makes them build from the sources above. A changed",
        "LAME needs only the first script, a changed library only the second.",
    ]
    if not lame or not libraries:
        lines += ["", "(This archive covers only %s.)" % ("the libraries" if libraries else "LAME")]
    return "\n".join(lines) + "\n"


def normalised(info, epoch):
    info.mtime = epoch
    info.uid = info.gid = 0
    info.uname = info.gname = "root"
    if info.isdir():
        info.mode = 0o755
    elif info.isfile():
        info.mode = 0o755 if info.mode & 0o111 else 0o644
    info.pax_headers = {}
    return info


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--commit", required=True)
    parser.add_argument("--epoch", type=int, required=True)
    parser.add_argument("--cache", required=True)
    parser.add_argument("records", nargs="+")
    args = parser.parse_args()

    packages = {}
    for record in args.records:
        for package in parse_record(record):
            key = (package.name, package.version)
            if key in packages and packages[key].files != package.files:
                fail("%s %s is recorded with different files in %s" % (package.name, package.version, record))
            packages.setdefault(key, package)
    for package in packages.values():
        for folder in [os.path.join(args.cache, "winlibs", "src", package.name), os.path.join(args.cache, "lame", "src"),
                       os.path.join(args.cache, "sources",
                                    "%s_%s" % (package.name, package.version.replace(":", "%3a")))]:
            look_in(package, folder)
        if missing(package):
            fetch(package, args.cache)
        if missing(package):
            fail("%s %s: no file matching the build's record for %s" % (package.name, package.version,
                                                                         ", ".join(missing(package))))

    top = "orvane-mp3-%s-source" % args.version
    entries = []  # (name, TarInfo, bytes or None)
    project = subprocess.run(["git", "archive", "--format=tar", "--prefix=%s/orvane-mp3-%s/" % (top, args.version),
                              args.commit], check=True, capture_output=True, cwd=os.path.dirname(SCRIPTS)).stdout
    with tarfile.open(fileobj=io.BytesIO(project)) as tar:
        for info in tar.getmembers():
            if info.type == tarfile.XGLTYPE:
                continue
            data = tar.extractfile(info).read() if info.isfile() else None
            entries.append((info.name.rstrip("/"), info, data))

    def add_file(name, data):
        info = tarfile.TarInfo(name)
        info.size = len(data)
        entries.append((name, info, data))

    def add_dir(name):
        info = tarfile.TarInfo(name)
        info.type = tarfile.DIRTYPE
        entries.append((name, info, None))

    add_dir(top)
    add_dir(top + "/debian-sources")
    chosen = sorted(packages.values(), key=lambda p: (p.name, p.version))
    for package in chosen:
        folder = "%s/debian-sources/%s" % (top, package.name)
        if not any(n == folder for n, _, _ in entries):
            add_dir(folder)
        for name, path in sorted([(package.dsc_name, package.dsc_path)] + list(package.found.items())):
            with open(path, "rb") as f:
                add_file("%s/%s" % (folder, name), f.read())
    add_file(top + "/REBUILD.txt", rebuild_text(args.version, chosen).encode("utf-8"))

    names = [n for n, _, _ in entries]
    if len(names) != len(set(names)):
        fail("two entries of one name: two versions of one package are not supported")
    tmp = args.out + ".tmp"
    with open(tmp, "wb") as raw:
        with lzma.LZMAFile(raw, "wb", format=lzma.FORMAT_XZ, check=lzma.CHECK_CRC64, preset=6) as xz:
            with tarfile.open(fileobj=xz, mode="w", format=tarfile.PAX_FORMAT) as tar:
                for name, info, data in sorted(entries, key=lambda e: e[0]):
                    info = normalised(info, args.epoch)
                    info.name = name
                    tar.addfile(info, io.BytesIO(data) if data is not None else None)
    os.replace(tmp, args.out)
    for package in chosen:
        print("  %s %s: %s" % (package.name, package.version,
                               ", ".join(sorted([package.dsc_name] + list(package.found)))))


if __name__ == "__main__":
    main()
