#!/usr/bin/python3
"""Every comparison of scripts/bench.sh in one run, side by side with its peer.

Encoding: orvane-encode against the lame command line with the matching
options, and the plug-in driven in one process (orvane_plugin_loop) against
the bare libmp3lame loop with the same settings (orvane_lame_floor), on the
same 60 s WAV. Tagging: Close's tagging (orvane_tagging_loop) on sparse
MP3-like files from 1 MiB to 1.9 GiB, against mutagen's APEv2 load, seven
puts and save. Batches: -j 1 against -j 2 on four files, and -j N on sixteen
against N lame processes under xargs -P N. A folder tree: orvane-encode
DIR/ -o OUT -j 2 against find | xargs -P 2 lame into the same mirrored
folders, a second run with --skip-existing over a converted library, and the
rename and stale-temporary scan of writing through a temporary, timed inside
the program by a preload module (bench/posix/step_timer.cpp). Tag kinds:
--tags both against --tags ape, and orvane-tags set on a file with all three
kinds against mid3v2 plus mutagen.apev2, from 1 MiB to 1.9 GiB. Optionally the Windows build under
wine64 against a loop over lame_enc.dll alone.

Prints one table (ours, the peer's, the ratio, the target, met or not) and
writes it to bench/results.md with the machine's details, and the chart of
tagging time against file size to bench/tagging.png.

usage: bench/run_bench.py --build build/bench [--quick] [--win64 DIR]

Times are medians of several runs (the batch figures best of several rounds,
as bench/encode_parallel.py takes them); wall time suffers from other work on
the machine, user time much less, so both are shown. No figure here is fixed
in advance: every one is measured in this run.
"""
import argparse
import datetime
import json
import os
import platform
import resource
import shutil
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import encode_parallel  # noqa: E402  (the WAV writer and the batch timer)

PYTHON = "/usr/bin/python3"  # Debian's, which has mutagen

# Quality rows and the lame command line that makes the same stream. The
# plug-in's quality word asks the engine for -q 2 at every row.
ROWS = [
    (8, "CBR 128", ["-b", "128", "-q", "2"]),
    (18, "VBR 5", ["-V", "5", "-q", "2"]),
    (25, "Preset Standard", ["--preset", "standard", "-q", "2"]),
    (27, "Preset Insane", ["--preset", "insane", "-q", "2"]),
]
DEFAULT_ROW_LAME = ["-V", "2", "-q", "2"]  # row 25, orvane-encode's default

MIB = 1 << 20
TAG_SIZES = [
    (1 * MIB, "1 MiB"),
    (10 * MIB, "10 MiB"),
    (100 * MIB, "100 MiB"),
    (1024 * MIB, "1 GiB"),
    (int(1.9 * 1024 * MIB), "1.9 GiB"),
]
FLAT_SIZES = ("1 MiB", "100 MiB", "1.9 GiB")


class Table:
    """Rows of: what, ours, peer, ratio, target, met."""

    def __init__(self):
        self.rows = []
        self.notes = []

    def add(self, what, ours, peer, unit, limit=None, higher_is_better=False, note=""):
        """limit: the highest ratio ours / peer allowed, or with
        higher_is_better the lowest speed-up peer / ours."""
        ratio = ours / peer if peer else float("nan")
        ratio_text = "%.3f" % ratio
        if limit is None:
            target, met = "(none)", "-"
        elif higher_is_better:
            speedup = peer / ours if ours else float("nan")
            ratio_text += " (%.1fx faster)" % speedup
            target, met = ">= %.1fx faster" % limit, "yes" if speedup >= limit else "NO"
        else:
            target, met = "<= %.2f" % limit, "yes" if ratio <= limit else "NO"
        self.rows.append([what, fmt(ours, unit), fmt(peer, unit), ratio_text, target, met, note])

    def add_limit(self, what, ours, peer, unit, limit, note=""):
        """A row whose target is a bound on ours itself (ours < limit, in
        unit); peer, when given, is shown beside it for scale."""
        ratio_text = "%.3f" % (ours / peer) if peer else "-"
        self.rows.append([what, fmt(ours, unit), fmt(peer, unit) if peer else "-", ratio_text,
                          "< %s" % fmt(limit, unit), "yes" if ours < limit else "NO", note])

    def skip(self, what, why):
        self.rows.append([what, "-", "-", "-", "-", "not measured", why])

    HEAD = ["Comparison", "Ours", "Peer", "Ratio", "Target", "Met", "Note"]

    def text(self):
        widths = [max(len(str(r[i])) for r in self.rows + [self.HEAD]) for i in range(len(self.HEAD))]
        lines = []
        for n, row in enumerate([self.HEAD] + self.rows):
            lines.append("  ".join(str(c).ljust(w) for c, w in zip(row, widths)).rstrip())
            if n == 0:
                lines.append("  ".join("-" * w for w in widths))
        return "\n".join(lines)

    def markdown(self):
        lines = ["| " + " | ".join(self.HEAD) + " |", "|" + "---|" * len(self.HEAD)]
        for row in self.rows:
            lines.append("| " + " | ".join(str(c).replace("|", "\\|") for c in row) + " |")
        return "\n".join(lines)


def fmt(value, unit):
    if unit == "s":
        return "%.3f s" % value
    if unit == "ms":
        return "%.1f ms" % value
    if unit == "us":
        return "%.1f us" % value
    if unit == "M":
        return "%.1f M" % value
    if unit == "KiB":
        return "%d KiB" % value
    return "%g %s" % (value, unit)


class AnonymousPeak(threading.Thread):
    """Samples the anonymous resident memory (RssAnon: heap, stack, private
    writable pages) of GNU time's child every 10 ms and keeps the highest. Peak
    RSS also counts the clean pages of every shared library the program maps,
    which the page cache shares with other processes; this is the memory that
    is the program's own."""

    def __init__(self, time_pid):
        super().__init__(daemon=True)
        self.time_pid = time_pid
        self.peak = 0
        self.done = threading.Event()

    def run(self):
        children = "/proc/%d/task/%d/children" % (self.time_pid, self.time_pid)
        while not self.done.is_set():
            try:
                with open(children) as f:
                    pids = f.read().split()
                for pid in pids:
                    with open("/proc/%s/status" % pid) as f:
                        for line in f:
                            if line.startswith("RssAnon:"):
                                self.peak = max(self.peak, int(line.split()[1]))
            except OSError:
                pass  # not started yet, or gone
            self.done.wait(0.01)


def measure(command, env=None, cwd=None, anonymous=False):
    """Wall, user and system seconds and peak RSS (KiB) of one process, and
    with anonymous=True its peak anonymous memory (KiB, sampled). The RSS
    comes from GNU time, a small process: a child forked straight from Python
    would count Python's own pages in its peak."""
    rss_file = os.path.join(os.environ.get("TMPDIR", "/tmp"), "orvane-bench-rss.%d" % os.getpid())
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    proc = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", rss_file] + command, env=env, cwd=cwd,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    sampler = AnonymousPeak(proc.pid) if anonymous else None
    if sampler:
        sampler.start()
    out, err = proc.communicate()
    wall = time.monotonic() - start
    if sampler:
        sampler.done.set()
        sampler.join()
    if proc.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(command), proc.returncode,
                                                   err.decode(errors="replace").strip()))
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    with open(rss_file) as f:
        rss = int(f.read().split()[-1])
    os.unlink(rss_file)
    result = {"wall": wall, "user": usage.ru_utime - before.ru_utime, "sys": usage.ru_stime - before.ru_stime,
              "rss": rss, "out": out.decode()}
    if sampler:
        result["anon"] = sampler.peak
    return result


def median_of(runs, key):
    return statistics.median(r[key] for r in runs)


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


def first_line(command):
    try:
        out = subprocess.run(command, capture_output=True, text=True, check=False)
        return (out.stdout or out.stderr).strip().splitlines()[0]
    except (OSError, IndexError):
        return "unknown"


def machine_details():
    cpu = "unknown"
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    mutagen_version = first_line([PYTHON, "-c", "import mutagen; print(mutagen.version_string)"])
    return [
        ("Date", datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")),
        ("CPU", cpu),
        ("Cores", str(os.cpu_count())),
        ("Kernel", platform.system() + " " + platform.release()),
        ("Compiler", first_line(["g++", "--version"])),
        ("lame", first_line(["lame", "--version"])),
        ("mutagen", mutagen_version),
        ("Python", first_line([PYTHON, "--version"])),
    ]


def with_store(folder, env, encode, row):
    """An environment whose quality store holds row (for the plug-in driven
    in process, which reads the store as in a player)."""
    config = os.path.join(folder, "config-row%d" % row)
    os.makedirs(config, exist_ok=True)
    env = dict(env, XDG_CONFIG_HOME=config)
    subprocess.run([encode, "--set-quality", str(row)], env=env, check=True, stdout=subprocess.DEVNULL)
    return env


def bench_encoding(args, table, work, env, log):
    encode = os.path.join(args.build, "bin", "orvane-encode")
    plugin = os.path.join(args.build, "bin", "orvane_mp3.so")
    loop = os.path.join(args.build, "test-bin", "orvane_plugin_loop")
    floor = os.path.join(args.build, "test-bin", "orvane_lame_floor")
    wav = os.path.join(work, "song60.wav")
    out = os.path.join(work, "enc")
    os.makedirs(out, exist_ok=True)
    reps = args.reps
    for row, name, lame_options in ROWS:
        row_env = with_store(work, env, encode, row)
        runs = {"ours": [], "lame": [], "loop": [], "floor": []}
        commands = {
            "ours": [encode, "-q", "--quality", str(row), wav, os.path.join(out, "ours%d.mp3" % row)],
            "lame": ["lame", "--quiet"] + lame_options + [wav, os.path.join(out, "lame%d.mp3" % row)],
            "loop": [loop, plugin, wav, os.path.join(out, "loop%d" % row)],
            "floor": [floor, str(row), wav, os.path.join(out, "floor%d.mp3" % row)],
        }
        # In turns, so that a busy spell of the machine falls on all of them.
        for _ in range(reps):
            for key, command in commands.items():
                result = measure(command, row_env, anonymous=key in ("ours", "lame"))
                if key in ("loop", "floor"):
                    # The encoding stretch only, as each program times it.
                    inner = json.loads(result["out"].strip().splitlines()[-1])
                    result.update(wall=inner["wall"], user=inner["user"], sys=inner["sys"])
                runs[key].append(result)
        same_lame = same_bytes(os.path.join(out, "ours%d.mp3" % row), os.path.join(out, "lame%d.mp3" % row))
        same_floor = same_bytes(os.path.join(out, "loop%d.mp3" % row), os.path.join(out, "floor%d.mp3" % row))
        what = "row %d (%s)" % (row, name)
        lame_text = "lame " + " ".join(lame_options)
        bytes_note = lambda same: "same bytes" if same else "OUTPUT DIFFERS"
        table.add("encode %s: orvane-encode vs %s, wall" % (what, lame_text), median_of(runs["ours"], "wall"),
                  median_of(runs["lame"], "wall"), "s", 1.02, note=bytes_note(same_lame))
        table.add("encode %s: orvane-encode vs %s, user" % (what, lame_text), median_of(runs["ours"], "user"),
                  median_of(runs["lame"], "user"), "s", 1.02)
        table.add("encode %s: orvane-encode vs %s, peak RSS" % (what, lame_text),
                  median_of(runs["ours"], "rss"), median_of(runs["lame"], "rss"), "KiB", 1.00,
                  note="shared library pages included")
        table.add("encode %s: orvane-encode vs %s, peak anonymous memory" % (what, lame_text),
                  median_of(runs["ours"], "anon"), median_of(runs["lame"], "anon"), "KiB", 1.00,
                  note="heap, stacks, private pages (sampled)")
        table.add("encode %s: plug-in in process vs bare libmp3lame loop, wall" % what,
                  median_of(runs["loop"], "wall"), median_of(runs["floor"], "wall"), "s", 1.01,
                  note=bytes_note(same_floor))
        table.add("encode %s: plug-in in process vs bare libmp3lame loop, user" % what,
                  median_of(runs["loop"], "user"), median_of(runs["floor"], "user"), "s", 1.01)
        log["encode row %d" % row] = {k: [{x: r[x] for x in ("wall", "user", "sys", "rss", "anon") if x in r}
                                          for r in v]
                                      for k, v in runs.items()}
        print("  row %d measured" % row, flush=True)


def instructions(command, env, out_file):
    """The instructions that a program executes (callgrind's count): unlike
    its time, the same on a busy machine as on a quiet one."""
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file] + command, env=env,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out_file) as f:
        for line in f:
            if line.startswith("totals:") or line.startswith("summary:"):
                return int(line.split()[1])
    raise RuntimeError("no totals in " + out_file)


def bench_instructions(args, table, work, env, log):
    what = "encode row 25, 10 s, instructions (callgrind): "
    if shutil.which("valgrind") is None:
        table.skip(what + "all", "not measured: no valgrind")
        return
    encode = os.path.join(args.build, "bin", "orvane-encode")
    wav = os.path.join(work, "song10.wav")
    encode_parallel.write_wav(wav, 10)
    row_env = with_store(work, env, encode, 25)
    out = os.path.join(work, "enc")
    counts = {
        "ours": instructions([encode, "-q", "--quality", "25", wav, os.path.join(out, "i-ours.mp3")], row_env,
                             os.path.join(work, "cg-ours")),
        "lame": instructions(["lame", "--quiet", "--preset", "standard", "-q", "2", wav,
                              os.path.join(out, "i-lame.mp3")], row_env, os.path.join(work, "cg-lame")),
        "loop": instructions([os.path.join(args.build, "test-bin", "orvane_plugin_loop"),
                              os.path.join(args.build, "bin", "orvane_mp3.so"), wav, os.path.join(out, "i-loop")],
                             row_env, os.path.join(work, "cg-loop")),
        "floor": instructions([os.path.join(args.build, "test-bin", "orvane_lame_floor"), "25", wav,
                               os.path.join(out, "i-floor.mp3")], row_env, os.path.join(work, "cg-floor")),
    }
    table.add(what + "orvane-encode vs lame --preset standard -q 2", counts["ours"] / 1e6, counts["lame"] / 1e6,
              "M", 1.02, note="whole process")
    table.add(what + "plug-in in process vs bare libmp3lame loop", counts["loop"] / 1e6, counts["floor"] / 1e6,
              "M", 1.01, note="whole process (both read the WAV alike)")
    log["instructions row 25"] = counts


def make_sparse_mp3(path, size, mp3):
    """A file of size bytes that starts and ends with real MP3 frames and
    holds a hole in between (no disk blocks)."""
    with open(mp3, "rb") as source:
        frames = source.read()
    piece = frames[: min(len(frames) // 2, 256 * 1024)]
    with open(path, "wb") as out:
        out.write(piece)
        out.truncate(size - len(piece))
        out.seek(size - len(piece))
        out.write(frames[-len(piece):])


def bench_tagging(args, table, work, log):
    ours_loop = os.path.join(args.build, "test-bin", "orvane_tagging_loop")
    mutagen_loop = os.path.join(HERE, "tagging_mutagen.py")
    mp3 = encoded_sample(args, work)
    folder = os.path.join(work, "tags")
    os.makedirs(folder, exist_ok=True)
    files = {}
    for size, _ in TAG_SIZES:
        files[size] = (os.path.join(folder, "ours-%d.mp3" % size), os.path.join(folder, "mutagen-%d.mp3" % size))
        for path in files[size]:
            make_sparse_mp3(path, size, mp3)
    # Three passes over every size, each a third of the rounds, so that a busy
    # spell of the machine does not fall on one size alone; per size the
    # median of the three medians.
    passes = 3
    medians = {size: ([], []) for size, _ in TAG_SIZES}
    for _ in range(passes):
        for size, _ in TAG_SIZES:
            ours_file, peer_file = files[size]
            ours = json.loads(measure([ours_loop, ours_file, str(args.tag_rounds // passes)])["out"])
            peer = json.loads(measure([PYTHON, mutagen_loop, peer_file, str(args.mutagen_rounds // passes)])["out"])
            medians[size][0].append(ours["median_us"])
            medians[size][1].append(peer["median_us"])
    results = [(size, label, statistics.median(medians[size][0]), statistics.median(medians[size][1]))
               for size, label in TAG_SIZES]
    for paths in files.values():
        for path in paths:
            os.unlink(path)
    for size, label, ours, peer in results:
        table.add("tagging %s: Close's tagging vs mutagen APEv2 load+7 puts+save" % label, ours, peer, "us",
                  5.0, higher_is_better=True)
    flat = [r for r in results if r[1] in FLAT_SIZES]
    smallest = flat[0]
    for size, label, ours, _ in flat[1:]:
        table.add("tagging flatness: Close's tagging on %s vs on %s" % (label, smallest[1]), ours, smallest[2],
                  "us", 1.5)
    log["tagging"] = [{"bytes": s, "label": l, "ours_us": o, "mutagen_us": p} for s, l, o, p in results]
    return results


def chart(results, path, details):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    sizes = [r[0] / MIB for r in results]
    fig, ax = plt.subplots(figsize=(7, 4.2), dpi=110)
    ax.plot(sizes, [r[2] for r in results], "o-", label="ours: Close's tagging (C++, in process)")
    ax.plot(sizes, [r[3] for r in results], "s-", label="mutagen: APEv2 load + 7 puts + save")
    for r, x in zip(results, sizes):
        ax.annotate(r[1], (x, r[2]), textcoords="offset points", xytext=(0, -14), ha="center", fontsize=8)
    ax.set_xscale("log")
    ax.set_ylim(0, 1.4 * max(max(r[2], r[3]) for r in results))
    ax.set_xlabel("file size (MiB, sparse MP3-like file)")
    ax.set_ylabel("median time of one tagging (us)")
    ax.set_title("Tagging time against file size")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(loc="upper center", fontsize=8)
    fig.text(0.01, 0.01, "%s, %s cores, %s" % (details["CPU"], details["Cores"], details["Date"]), fontsize=6)
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def bench_batches(args, table, work, env, log):
    encode = os.path.join(args.build, "bin", "orvane-encode")
    wav = os.path.join(work, "song60.wav")
    batch = os.path.join(work, "batch")
    os.makedirs(batch, exist_ok=True)
    inputs = []
    for i in range(16):
        path = os.path.join(batch, "in%02d.wav" % i)
        if not os.path.exists(path):
            os.link(wav, path)
        inputs.append(path)
    batch_env = dict(env, XDG_CONFIG_HOME=os.path.join(work, "config-default"))
    four = inputs[:4]
    encode_parallel.run(encode, 2, four, batch, batch_env)  # warm the page cache and the loader
    times = {1: [], 2: []}
    for _ in range(args.rounds):
        for jobs in (1, 2):
            times[jobs].append(encode_parallel.run(encode, jobs, four, batch, batch_env)[0])
    table.add("batch: 4 files of 60 s, -j 2 vs -j 1, wall (best of %d)" % args.rounds, min(times[2]),
              min(times[1]), "s", 0.55)

    jobs = os.cpu_count() or 1
    lame_out = os.path.join(batch, "lame-out")

    def lame_batch():
        shutil.rmtree(lame_out, ignore_errors=True)
        os.makedirs(lame_out)
        pairs = "".join("%s\n%s\n" % (p, os.path.join(lame_out, os.path.basename(p)[:-4] + ".mp3")) for p in inputs)
        start = time.monotonic()
        subprocess.run(["xargs", "-P", str(jobs), "-n", "2", "lame", "--quiet"] + DEFAULT_ROW_LAME,
                       input=pairs.encode(), check=True)
        return time.monotonic() - start

    ours_times, lame_times = [], []
    for _ in range(args.rounds):
        ours_times.append(encode_parallel.run(encode, jobs, inputs, batch, batch_env)[0])
        lame_times.append(lame_batch())
    table.add("batch: 16 files of 60 s, orvane-encode -j %d vs xargs -P %d lame %s, wall (best of %d)"
              % (jobs, jobs, " ".join(DEFAULT_ROW_LAME), args.rounds), min(ours_times), min(lame_times),
              "s", 1.02)
    log["batches"] = {"j1": times[1], "j2": times[2], "ours_jN": ours_times, "lame_xargs": lame_times,
                      "N": jobs}


def make_tree(root, wav, folders, per_folder):
    """A library of folders x per_folder WAV files (hard links of wav), two
    levels deep as artist/album: the input of the tree comparisons."""
    paths = []
    for f in range(folders):
        folder = os.path.join(root, "artist%02d" % (f // 2), "album%02d" % f)
        os.makedirs(folder, exist_ok=True)
        for n in range(per_folder):
            path = os.path.join(folder, "track%02d.wav" % n)
            os.link(wav, path)
            paths.append(path)
    return paths


def timed(command, env=None):
    """Wall seconds of one command, and its children's processor seconds."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    proc = subprocess.run(command, env=env, capture_output=True)
    wall = time.monotonic() - start
    if proc.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(command), proc.returncode,
                                                   proc.stderr.decode(errors="replace").strip()))
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, proc


def step_times(log_path):
    """The renames and the scans that the step timer logged: (count, total
    seconds) of each."""
    renames, scans = [], []
    if os.path.exists(log_path):
        with open(log_path) as f:
            for line in f:
                kind, ns = line.split()[:2]
                (renames if kind == "rename" else scans).append(int(ns) / 1e9)
        os.unlink(log_path)
    return (len(renames), sum(renames)), (len(scans), sum(scans))


def bench_tree(args, table, work, env, log):
    """A folder tree against find | xargs lame, a second run with
    --skip-existing over a converted library, and the temporary-and-rename
    step's own time."""
    encode = os.path.join(args.build, "bin", "orvane-encode")
    tree_env = dict(env, XDG_CONFIG_HOME=os.path.join(work, "config-default"))
    jobs = 2
    folders, per_folder, seconds = (4, 5, 5) if args.quick else (10, 20, 10)
    files = folders * per_folder
    wav = os.path.join(work, "tree-%ds.wav" % seconds)
    encode_parallel.write_wav(wav, seconds)
    src = os.path.join(work, "tree-src")
    inputs = make_tree(src, wav, folders, per_folder)
    ours_out, lame_out = os.path.join(work, "tree-ours"), os.path.join(work, "tree-lame")
    lame_options = " ".join(DEFAULT_ROW_LAME)
    # What a lame user types: mirror the folders, then one lame per file.
    lame_script = ('cd "$1" && find . -type d | (cd "$2" && xargs mkdir -p) && '
                   'find . -name "*.wav" | sed "s/\\.wav$//" | '
                   'xargs -P %d -I{} lame --quiet %s {}.wav "$2"/{}.mp3' % (jobs, lame_options))
    commands = {
        # src/: its contents mirrored, as the lame script mirrors them.
        "ours": [encode, "-q", "-j", str(jobs), src + os.sep, "-o", ours_out],
        "lame": ["bash", "-c", lame_script, "lame-tree", src, lame_out],
    }
    timed(commands["ours"], tree_env)  # warm the page cache and the loader
    runs = {"ours": [], "lame": []}
    for _ in range(args.rounds):
        for key, command in commands.items():
            out = ours_out if key == "ours" else lame_out
            shutil.rmtree(out, ignore_errors=True)
            if key == "lame":
                os.makedirs(out)
            runs[key].append(timed(command, tree_env)[:2])
    sample = os.path.relpath(inputs[-1], src)[:-4] + ".mp3"
    same = same_bytes(os.path.join(ours_out, sample), os.path.join(lame_out, sample))
    made = sum(len([n for n in names if n.endswith(".mp3")]) for _, _, names in os.walk(ours_out))
    table.add("tree: %d files of %d s in %d folders, orvane-encode DIR/ -o OUT -j %d vs find | xargs -P %d lame %s, "
              "wall (best of %d)" % (files, seconds, folders, jobs, jobs, lame_options, args.rounds),
              min(r[0] for r in runs["ours"]), min(r[0] for r in runs["lame"]), "s", 1.02,
              note="%d of %d outputs; %s" % (made, files, "same bytes" if same else "OUTPUT DIFFERS"))
    table.add("tree: the same, processor time (user + system, best of %d)" % args.rounds,
              min(r[1] for r in runs["ours"]), min(r[1] for r in runs["lame"]), "s", None)

    # The temporary-and-rename step, timed from inside orvane-encode by the
    # preload module around the C library's calls: over the tree into a new
    # folder and again into its outputs (each rename then replaces a file),
    # and for one file replacing its output.
    timer = os.path.join(args.build, "test-bin", "liborvane_step_timer.so")
    step_log = os.path.join(work, "step-times.log")
    step_env = dict(tree_env, LD_PRELOAD=timer, ORVANE_STEP_LOG=step_log, ORVANE_STEP_ROOT=ours_out)
    shutil.rmtree(ours_out, ignore_errors=True)
    step_tree = {}
    for case in ("new outputs", "outputs replaced"):
        wall, cpu, _ = timed(commands["ours"], step_env)
        (renames, rename_s), (scans, scan_s) = step_times(step_log)
        table.add("temporary-and-rename step over the tree, %s: %d renames (%.0f us) + %d folder scans (%.0f us) "
                  "vs the run's processor time" % (case, renames, rename_s * 1e6, scans, scan_s * 1e6),
                  (rename_s + scan_s) * 1e6, cpu * 1e6, "us", 0.01,
                  note="timed inside the program around rename() and fdopendir()..closedir()")
        step_tree[case] = {"renames": renames, "rename_s": rename_s, "scans": scans, "scan_s": scan_s,
                           "wall": wall, "cpu": cpu}
    single_out = os.path.join(work, "single")
    os.makedirs(single_out, exist_ok=True)
    song = os.path.join(work, "song60.wav")
    single = [encode, "-q", song, "-o", os.path.join(single_out, "song60.mp3")]
    timed(single, tree_env)  # the output exists, as in a re-encode
    single_env = dict(step_env, ORVANE_STEP_ROOT=single_out)
    steps, walls = [], []
    for _ in range(args.reps):
        wall1, _, _ = timed(single, single_env)
        (n1, r1), (m1, s1) = step_times(step_log)
        steps.append(r1 + s1)
        walls.append(wall1)
    table.add("temporary-and-rename step, one 60 s file replacing its output: rename + folder scan vs the "
              "encode's wall (median of %d)" % args.reps, statistics.median(steps) * 1e6,
              statistics.median(walls) * 1e6, "us", 0.01,
              note="%d rename, %d scan per run; timed as above" % (n1, m1))
    log["tree"] = {"files": files, "seconds": seconds, "ours": runs["ours"], "lame": runs["lame"],
                   "step_tree": step_tree,
                   "step_single": {"step_s": steps, "wall": walls}}

    # A second run over a converted library: nothing is encoded again.
    count = 100 if args.quick else 1000
    lib_wav = os.path.join(work, "lib-1s.wav")
    encode_parallel.write_wav(lib_wav, 1)
    lib_src, lib_out = os.path.join(work, "lib-src"), os.path.join(work, "lib-out")
    make_tree(lib_src, lib_wav, count // 50, 50)
    first = timed([encode, "-j", str(jobs), lib_src + os.sep, "-o", lib_out], tree_env)[0]
    skip_runs = []
    summary = ""
    for _ in range(max(3, args.rounds)):
        wall2, _, proc = timed([encode, "-j", str(jobs), "--skip-existing", lib_src + os.sep, "-o", lib_out],
                               tree_env)
        skip_runs.append(wall2)
        summary = (proc.stdout + proc.stderr).decode(errors="replace").strip().splitlines()[-1]
    table.add_limit("--skip-existing: second run over %d converted files of 1 s, wall (median of %d; peer: the "
                    "first run that converted them)" % (count, len(skip_runs)),
                    statistics.median(skip_runs), first, "s", 1.0, note="summary: " + summary)
    log["skip_existing"] = {"files": count, "first": first, "second": skip_runs}
    for folder in (src, ours_out, lame_out, single_out, lib_src, lib_out):
        shutil.rmtree(folder, ignore_errors=True)


def bench_tag_kinds(args, table, work, env, log):
    """orvane-encode writing both tag kinds against the APE tag alone."""
    encode = os.path.join(args.build, "bin", "orvane-encode")
    seconds = 60 if args.quick else 240
    wav = os.path.join(work, "song%d.wav" % seconds)
    if not os.path.exists(wav):
        encode_parallel.write_wav(wav, seconds)
    out = os.path.join(work, "kinds")
    os.makedirs(out, exist_ok=True)
    tag_args = ["--title", "A Title of Some Length", "--artist", "An Artist", "--album", "An Album",
                "--year", "2024", "--track", "7"]
    commands = {kind: [encode, "-q", "--tags", kind] + tag_args + [wav, os.path.join(out, kind + ".mp3")]
                for kind in ("both", "ape")}
    runs = {"both": [], "ape": []}
    for _ in range(args.reps):
        for kind, command in commands.items():
            runs[kind].append(measure(command, env))
    with open(os.path.join(out, "both.mp3"), "rb") as f:
        has_id3v2 = f.read(3) == b"ID3"
    what = "encode %d s with --tags both vs --tags ape" % seconds
    table.add(what + ", wall (median of %d)" % args.reps, median_of(runs["both"], "wall"),
              median_of(runs["ape"], "wall"), "s", 1.02,
              note="ID3v2 tag at the start" if has_id3v2 else "NO ID3v2 TAG WRITTEN")
    table.add(what + ", user", median_of(runs["both"], "user"), median_of(runs["ape"], "user"), "s", 1.02)
    log["tag kinds"] = {k: [{x: r[x] for x in ("wall", "user", "sys", "rss")} for r in v] for k, v in runs.items()}
    shutil.rmtree(out, ignore_errors=True)


def make_three_kinds(path, size, template):
    """A file of size bytes with template's head (its ID3v2 tag and first
    frames) and tail (last frames, APE tag, ID3v1 block) and a hole between."""
    with open(template, "rb") as f:
        data = f.read()
    half = len(data) // 2
    with open(path, "wb") as out:
        out.write(data[:half])
        out.truncate(size - (len(data) - half))
        out.seek(size - (len(data) - half))
        out.write(data[half:])


def three_kinds_hold(path, values):
    """True when the ID3v2 tag, the APE tag and the ID3v1 block of path all
    hold values (title, artist, album), as mutagen reads them."""
    import mutagen.apev2
    import mutagen.id3
    title, artist, album = values
    id3 = mutagen.id3.ID3(path)
    ape = mutagen.apev2.APEv2(path)
    with open(path, "rb") as f:
        f.seek(-128, os.SEEK_END)
        block = f.read(128)
    v1 = mutagen.id3.ParseID3v1(block) or {}
    return (str(id3.get("TIT2")) == title and str(id3.get("TPE1")) == artist and str(id3.get("TALB")) == album
            and str(ape.get("Title")) == title and str(ape.get("Artist")) == artist
            and str(ape.get("Album")) == album
            and str(v1.get("TIT2")) == title[:30] and str(v1.get("TPE1")) == artist[:30])


def read_note(held):
    ours, peer = held
    if ours and peer:
        return "both files read back in all three kinds (mutagen)"
    return "READ BACK FAILS: ours %s, peer %s" % ("ok" if ours else "wrong", "ok" if peer else "wrong")


def bench_tags_set(args, table, work, log):
    """orvane-tags set on a file with all three kinds against mid3v2 (ID3v2
    and ID3v1) followed by mutagen.apev2 (APE) setting the same values, on
    files of 1 MiB to 1.9 GiB."""
    tags_exe = os.path.join(args.build, "bin", "orvane-tags")
    peer_ape = os.path.join(HERE, "tags_set_mutagen.py")
    folder = os.path.join(work, "set")
    os.makedirs(folder, exist_ok=True)
    # The template: real frames, then all three kinds as mutagen writes them
    # (the ID3v2 tag with room to spare, so that no side has to move audio).
    template = os.path.join(folder, "template.mp3")
    with open(encoded_sample(args, work), "rb") as f:
        frames = f.read()
    with open(template, "wb") as f:
        piece = min(len(frames) // 2, 256 * 1024)
        f.write(frames[:piece] + frames[-piece:])
    subprocess.run([PYTHON, peer_ape, "--make", template], check=True)
    sizes = TAG_SIZES if not args.quick else [s for s in TAG_SIZES if s[1] in FLAT_SIZES]
    files = {}
    for size, _ in sizes:
        files[size] = (os.path.join(folder, "ours-%d.mp3" % size), os.path.join(folder, "peer-%d.mp3" % size))
        for path in files[size]:
            make_three_kinds(path, size, template)
    rounds = 5 if args.quick else 15
    values = [("A Title of Some Length", "An Artist", "An Album"), ("Another Title, as Long", "The Artist", "The Album")]
    times = {size: ([], []) for size, _ in sizes}
    # In turns over the sizes, so that a busy spell does not fall on one.
    for n in range(rounds):
        title, artist, album = values[n % 2]
        for size, _ in sizes:
            ours_file, peer_file = files[size]
            ours = measure([tags_exe, "set", ours_file, "Title=" + title, "Artist=" + artist, "Album=" + album])
            id3 = measure(["mid3v2", "--song", title, "--artist", artist, "--album", album, peer_file])
            ape = measure([PYTHON, peer_ape, peer_file, title, artist, album])
            times[size][0].append(ours["wall"])
            times[size][1].append(id3["wall"] + ape["wall"])
    blocks = {size: [os.stat(p).st_blocks * 512 for p in files[size]] for size, _ in sizes}
    last = values[(rounds - 1) % 2]
    read_back = {size: [three_kinds_hold(p, last) for p in files[size]] for size, _ in sizes}
    results = [(size, label, statistics.median(times[size][0]), statistics.median(times[size][1]))
               for size, label in sizes]
    for size, label, ours, peer in results:
        on_disk = max(blocks[size]) / MIB
        table.add("orvane-tags set (3 items, all three kinds) vs mid3v2 + mutagen.apev2, %s, wall (median of %d)"
                  % (label, rounds), ours * 1e3, peer * 1e3, "ms", 3.0, higher_is_better=True,
                  note="processes timed whole; %s; largest on disk after: %.1f MiB"
                  % (read_note(read_back[size]), on_disk))
    smallest = results[0]
    for size, label, ours, _ in results[1:]:
        if label in FLAT_SIZES:
            table.add("orvane-tags set flatness: %s vs %s" % (label, smallest[1]), ours * 1e3, smallest[2] * 1e3,
                      "ms", 1.5)
    log["tags set"] = {label: {"ours": times[size][0], "peer": times[size][1]} for size, label in sizes}
    shutil.rmtree(folder, ignore_errors=True)


def encoded_sample(args, work):
    """The 60 s sample at row 25, as the encoding comparisons leave it; made
    here when they did not run (--only)."""
    mp3 = os.path.join(work, "enc", "ours25.mp3")
    if not os.path.exists(mp3):
        os.makedirs(os.path.dirname(mp3), exist_ok=True)
        encode = os.path.join(args.build, "bin", "orvane-encode")
        subprocess.run([encode, "-q", "--quality", "25", os.path.join(work, "song60.wav"), mp3], check=True)
    return mp3


def bench_verify(args, table, work, env, log):
    """orvane-encode --verify (each finished file decoded whole and its tags
    read back) against the same run without it."""
    encode = os.path.join(args.build, "bin", "orvane-encode")
    seconds = 60 if args.quick else 240
    wav = os.path.join(work, "song%d.wav" % seconds)
    if not os.path.exists(wav):
        encode_parallel.write_wav(wav, seconds)
    out = os.path.join(work, "verify")
    os.makedirs(out, exist_ok=True)
    commands = {name: [encode, "-q", "--title", "A Title"] + extra + [wav, os.path.join(out, name + ".mp3")]
                for name, extra in (("verify", ["--verify"]), ("plain", []))}
    runs = {name: [] for name in commands}
    for _ in range(args.reps):
        for name, command in commands.items():
            runs[name].append(measure(command, env))
    same = same_bytes(os.path.join(out, "verify.mp3"), os.path.join(out, "plain.mp3"))
    what = "encode %d s (row 25) with --verify vs without" % seconds
    table.add(what + ", wall (median of %d)" % args.reps, median_of(runs["verify"], "wall"),
              median_of(runs["plain"], "wall"), "s", 1.15, note="same bytes" if same else "BYTES DIFFER")
    table.add(what + ", user", median_of(runs["verify"], "user"), median_of(runs["plain"], "user"), "s", 1.15)
    log["verify"] = {k: [{x: r[x] for x in ("wall", "user", "sys")} for r in v] for k, v in runs.items()}
    shutil.rmtree(out, ignore_errors=True)


# Run by mutagen's Python on one file: its ID3v2 tag becomes one short title
# with no padding.
UNPADDED_TAG = """
import sys, mutagen.id3
tag = mutagen.id3.ID3()
tag.add(mutagen.id3.TIT2(encoding=3, text="Short"))
tag.save(sys.argv[1], v2_version=3, padding=lambda info: 0)
"""


def bench_grow(args, table, work, log):
    """orvane-tags set growing an ID3v2 tag past its padding on a 1 GiB file
    (the audio rewritten beside the file, flushed and renamed over it)
    against mid3v2 doing the same (the audio moved in place, not flushed)."""
    tags_exe = os.path.join(args.build, "bin", "orvane-tags")
    folder = os.path.join(work, "grow")
    os.makedirs(folder, exist_ok=True)
    size = (256 if args.quick else 1024) * MIB
    with open(encoded_sample(args, work), "rb") as f:
        frames = f.read()
    files = {}
    for side in ("ours", "peer"):
        path = os.path.join(folder, side + ".mp3")
        # Real frames repeated to the size: a sparse file would flatter a copy.
        with open(path, "wb") as out:
            written = 0
            while written < size:
                out.write(frames)
                written += len(frames)
        files[side] = path
    rounds = 2 if args.quick else 3
    ours_times, peer_times = [], []
    comment = "grown " * 6000  # some 36 KB: more than any padding left below
    for _ in range(rounds):
        # Before each timed edit (untimed): a small tag with no padding at
        # all on both files, so that both must move the audio.
        for path in files.values():
            subprocess.run([PYTHON, "-c", UNPADDED_TAG, path], check=True)
        ours = measure([tags_exe, "set", files["ours"], "Comment=" + comment, "--id3v2"])
        peer = measure(["mid3v2", "--comment", comment, files["peer"]])
        ours_times.append(ours["wall"])
        peer_times.append(peer["wall"])
    # Each file holds the comment at its front: grown by at least its length.
    grown = all(os.path.getsize(p) >= written + len(comment) for p in files.values())
    label = "%d MiB" % (size // MIB) if size < 1024 * MIB else "1 GiB"
    table.add("ID3v2 grown past its padding, %s: orvane-tags set vs mid3v2, wall (median of %d)" % (label, rounds),
              statistics.median(ours_times), statistics.median(peer_times), "s", 1.0,
              note=("ours flushed (fsync) before the rename; mid3v2 moves the audio in place, unflushed"
                    if grown else "A FILE DID NOT GROW"))
    log["grow"] = {"ours": ours_times, "peer": peer_times}
    shutil.rmtree(folder, ignore_errors=True)


def wine_path(path):
    """A Unix path as a Windows program under wine sees it (drive Z: is /)."""
    return "Z:" + os.path.abspath(path)


def bench_wine(args, table, work, log):
    what = "Windows DLL under wine64: orvane-encode.exe vs lame_enc.dll alone, row 25, wall"
    if not args.win64:
        table.skip(what, "not measured: run scripts/bench.sh --win64")
        return
    bin_dir = os.path.join(os.path.abspath(args.win64), "bin")
    exe = os.path.join(bin_dir, "orvane-encode.exe")
    floor = os.path.join(os.path.abspath(args.win64), "test-bin", "orvane_dll_floor.exe")
    wine, server = "/usr/lib/wine/wine64", shutil.which("wineserver") or "/usr/lib/wine/wineserver"
    missing = [p for p in (exe, floor, os.path.join(bin_dir, "lame_enc.dll"), wine, server) if not os.path.exists(p)]
    if missing:
        table.skip(what, "not measured: missing " + ", ".join(missing))
        return
    wav = wine_path(os.path.join(work, "song60.wav"))
    prefix = os.path.join(os.path.abspath(args.win64), "bench-wineprefix")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        subprocess.run([wine, "wineboot", "--init"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run([server, "--wait"], env=env)
    # One server for the whole run, so that no run pays for its start.
    subprocess.run([server, "-p60"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    commands = {
        "ours": [wine, exe, "-q", "--quality", "25", wav, wine_path(os.path.join(work, "wine-ours.mp3"))],
        # Run from bin/, whose lame_enc.dll the current-folder step of the DLL search finds.
        "floor": [wine, floor, wav, wine_path(os.path.join(work, "wine-floor.mp3"))],
    }
    runs = {"ours": [], "floor": []}
    measure(commands["ours"], env, cwd=bin_dir)  # the first start of a prefix loads more
    for _ in range(args.reps):
        for key, command in commands.items():
            runs[key].append(measure(command, env, cwd=bin_dir))
    same = same_bytes(os.path.join(work, "wine-ours.mp3"), os.path.join(work, "wine-floor.mp3"))
    table.add(what, median_of(runs["ours"], "wall"), median_of(runs["floor"], "wall"), "s", None,
              note="wine's start in both; " + ("same bytes" if same else "output differs"))
    table.add(what.replace(", wall", ", user"), median_of(runs["ours"], "user"), median_of(runs["floor"], "user"),
              "s", None)
    log["wine"] = {k: [{x: r[x] for x in ("wall", "user", "sys", "rss")} for r in v] for k, v in runs.items()}


def micro_benchmarks(args):
    """The in-memory tagging and code page benchmarks of orvane_bench, for the
    record (time per call and allocations)."""
    bench = os.path.join(args.build, "test-bin", "orvane_bench")
    if not os.path.exists(bench):
        return []
    out = subprocess.run([bench, "--benchmark_filter=Commit|TagFinished|ShortName", "--benchmark_format=json",
                          "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
                         capture_output=True, text=True, check=False)
    rows = []
    try:
        for b in json.loads(out.stdout)["benchmarks"]:
            if b.get("aggregate_name") == "median":
                rows.append((b["run_name"], b["real_time"], b["time_unit"], b.get("allocs", float("nan")),
                             b.get("error_message", "")))
    except (ValueError, KeyError):
        pass
    return rows


def group_tagging(args, table, work, env, log):
    log["tagging results"] = bench_tagging(args, table, work, log)


# name, what it prints, what runs: in this order.
GROUPS = [
    ("encoding", "encoding: rows 8, 18, 25, 27 (in turns)", bench_encoding),
    ("instructions", "encoding: instruction counts under callgrind", bench_instructions),
    ("tagging", "tagging: %s" % ", ".join(label for _, label in TAG_SIZES), group_tagging),
    ("batches", "batches", bench_batches),
    ("tree", "tree: a folder tree against find | xargs lame, --skip-existing, the rename step", bench_tree),
    ("kinds", "tag kinds: --tags both against --tags ape", bench_tag_kinds),
    ("verify", "--verify against the same run without it", bench_verify),
    ("set", "orvane-tags set against mid3v2 + mutagen.apev2",
     lambda args, table, work, env, log: bench_tags_set(args, table, work, log)),
    ("grow", "an ID3v2 tag grown past its padding against mid3v2",
     lambda args, table, work, env, log: bench_grow(args, table, work, log)),
    ("wine", "wine64", lambda args, table, work, env, log: bench_wine(args, table, work, log)),
]


PARTIAL_HEADING = "## The last run of some groups alone (--only)"


def write_partial(results, groups, table, load):
    """Puts a run of some groups alone into the results file's last section,
    replacing the one before."""
    text = ""
    if os.path.exists(results):
        with open(results) as f:
            text = f.read().split("\n" + PARTIAL_HEADING)[0].rstrip("\n") + "\n"
    text += "\n%s\n\nGroups %s, %s UTC, load average after %.2f %.2f %.2f.\n\n%s\n" % (
        PARTIAL_HEADING, groups, time.strftime("%Y-%m-%d %H:%M", time.gmtime()), *load, table.markdown())
    with open(results, "w") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--quick", action="store_true", help="fewer runs, for a check that it all works")
    parser.add_argument("--win64", default=None, help="a win64 build tree with orvane_dll_floor.exe")
    parser.add_argument("--results", default=os.path.join(HERE, "results.md"))
    parser.add_argument("--chart", default=os.path.join(HERE, "tagging.png"))
    parser.add_argument("--only", default="", help="comma-separated groups to run (a check of a few rows; "
                        "the results file is then not written): " + ", ".join(name for name, _, _ in GROUPS))
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    args.reps = 2 if args.quick else 7
    args.rounds = 1 if args.quick else 3
    args.tag_rounds = 300 if args.quick else 3000
    args.mutagen_rounds = 100 if args.quick else 1000

    work = os.path.join(args.build, "bench-work")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config-default"))
    details = dict(machine_details())
    load_before = os.getloadavg()
    started = time.monotonic()
    print("making a 60 s stereo WAV", flush=True)
    encode_parallel.write_wav(os.path.join(work, "song60.wav"), 60)

    table = Table()
    log = {}
    only = [name for name in args.only.split(",") if name]
    for name, message, run in GROUPS:
        if (only and name not in only) or (name == "instructions" and args.quick):
            continue
        print(message, flush=True)
        run(args, table, work, env, log)
    if only:
        # A few groups: their rows go into their own section of the results
        # file, below the last full run, which stays as it was.
        print()
        print(table.text())
        write_partial(args.results, args.only, table, os.getloadavg())
        return 0
    micro = micro_benchmarks(args)
    load_after = os.getloadavg()
    elapsed = time.monotonic() - started

    details["Load average (1, 5, 15 min) before"] = "%.2f %.2f %.2f" % load_before
    details["Load average (1, 5, 15 min) after"] = "%.2f %.2f %.2f" % load_after
    details["Mode"] = ("--quick: " if args.quick else "") + \
        "%d runs per encoding (median), %d batch rounds (best), %d/%d tagging rounds (ours/mutagen; median of each of 3 passes, then the median of those)" % (
            args.reps, args.rounds, args.tag_rounds, args.mutagen_rounds)
    details["Run time"] = "%.0f s" % elapsed

    print()
    print(table.text())
    print()
    for key, value in details.items():
        print("%s: %s" % (key, value))

    chart(log.pop("tagging results"), args.chart, details)
    with open(args.results, "w") as md:
        md.write("# Benchmark results\n\n")
        md.write("Written by `scripts/bench.sh`%s. Ratio = ours / peer; for tagging against mutagen the "
                 "target is a speed-up. Wall times suffer from other work on the machine (see the load "
                 "average); user times much less.\n\n" % (" --quick" if args.quick else ""))
        md.write("| Machine | |\n|---|---|\n")
        for key, value in details.items():
            md.write("| %s | %s |\n" % (key, value))
        md.write("\n" + table.markdown() + "\n\n")
        md.write("![Tagging time against file size](%s)\n" % os.path.basename(args.chart))
        if micro:
            md.write("\n## In-memory benchmarks (orvane_bench, median of 3)\n\n| Benchmark | Time | Allocations "
                     "per call | |\n|---|---|---|---|\n")
            for name, value, unit, allocs, error in micro:
                md.write("| %s | %.1f %s | %g | %s |\n" % (name, value, unit, allocs, error))
        md.write("\n<details><summary>Every run</summary>\n\n```json\n%s\n```\n</details>\n"
                 % json.dumps(log, indent=1))
    print("\nwritten: %s, %s" % (os.path.relpath(args.results, ROOT), os.path.relpath(args.chart, ROOT)))
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
