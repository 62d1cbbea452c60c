#!/usr/bin/python3
"""How much faster orvane-encode -j 2 runs a batch than -j 1.

Encodes the same four WAV files with -j 1 and with -j 2, several times each
in turns, and prints the best wall time of each and their ratio. On a
machine with two free cores the ratio should be at most 0.55: the two worker
processes encode two files at once. Other work on the machine slows both
and makes the ratio worse, so run it on a quiet machine.

usage: bench/encode_parallel.py [--exe PATH] [--seconds N] [--rounds N] [--limit RATIO]

--exe defaults to build/linux/bin/orvane-encode. --limit makes the exit
status 1 when the ratio is above it.
"""
import argparse
import math
import os
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import time


def write_wav(path, seconds, rate=44100):
    """A stereo 16-bit WAV: one second of a two-note chord repeated."""
    second = bytearray()
    for n in range(rate):
        left = int(9000 * math.sin(2 * math.pi * 220.0 * n / rate) + 4000 * math.sin(2 * math.pi * 331.0 * n / rate))
        right = int(9000 * math.sin(2 * math.pi * 277.0 * n / rate) + 4000 * math.sin(2 * math.pi * 415.0 * n / rate))
        second += struct.pack("<hh", left, right)
    data = bytes(second) * seconds
    fmt = struct.pack("<HHIIHH", 1, 2, rate, rate * 4, 4, 16)
    header = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data))
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", len(header) + len(data)) + header)
        out.write(data)


def run(exe, jobs, inputs, folder, env):
    """Wall time of one batch, and the processor time that it took."""
    outdir = os.path.join(folder, "out-j%d" % jobs)
    shutil.rmtree(outdir, ignore_errors=True)
    os.makedirs(outdir)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run([exe, "-q", "-j", str(jobs), "-o", outdir] + inputs, check=True, env=env)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--exe", default=os.path.join(here, "..", "build", "linux", "bin", "orvane-encode"))
    parser.add_argument("--seconds", type=int, default=300, help="length of each of the four files")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--limit", type=float, default=None)
    args = parser.parse_args()
    exe = os.path.abspath(args.exe)
    if not os.path.exists(exe):
        sys.exit("no %s: build it first (or give --exe)" % exe)

    folder = tempfile.mkdtemp(prefix="orvane-bench-")
    try:
        env = dict(os.environ)
        # Its own empty store: the default quality, Preset Standard.
        env["XDG_CONFIG_HOME"] = os.path.join(folder, "config")
        inputs = []
        for i in range(4):
            path = os.path.join(folder, "in%d.wav" % i)
            write_wav(path, args.seconds)
            inputs.append(path)
        run(exe, 2, inputs, folder, env)  # warm the page cache and the loader
        load_before = os.getloadavg()[0]
        times = {1: [], 2: []}
        cpu = {1: [], 2: []}
        for _ in range(args.rounds):
            for jobs in (1, 2):
                wall, used = run(exe, jobs, inputs, folder, env)
                times[jobs].append(wall)
                cpu[jobs].append(used)
        one, two = min(times[1]), min(times[2])
        ratio = two / one
        print("4 files of %d s each, best of %d rounds" % (args.seconds, args.rounds))
        for jobs, best in ((1, one), (2, two)):
            print("-j %d: %.2f s   (all: %s; processor time %.2f s a batch)"
                  % (jobs, best, ", ".join("%.2f" % t for t in times[jobs]), min(cpu[jobs])))
        print("ratio -j 2 / -j 1: %.3f" % ratio)
        # Other work leaves -j 2 fewer than two cores: the ratio then says
        # more about the machine than about the program.
        print("load average before: %.2f, after: %.2f (on %d cores)"
              % (load_before, os.getloadavg()[0], os.cpu_count() or 0))
        if args.limit is not None and ratio > args.limit:
            print("above the limit of %.2f" % args.limit)
            return 1
        return 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
