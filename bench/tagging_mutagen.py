#!/usr/bin/python3
"""mutagen's side of the tagging comparison: on a file that already has an
APEv2 tag, load it, put the seven items that the plug-in writes at Close, and
save, again and again. Prints the median and the best time of one round in
microseconds, as JSON, like orvane_tagging_loop.

usage: bench/tagging_mutagen.py FILE ROUNDS
"""
import json
import sys
import time

import mutagen.apev2

ITEMS = [
    ("Title", "A Title of Some Length"),
    ("Artist", "An Artist"),
    ("Album", "An Album"),
    ("Genre", "Rock"),
    ("Year", "2024"),
    ("Comment", "Encoded by the Orvane plug-in"),
    ("Track", "7"),
]


def one_round(path):
    tag = mutagen.apev2.APEv2(path)
    for name, value in ITEMS:
        tag[name] = value
    tag.save(path)


def main():
    path, rounds = sys.argv[1], max(1, int(sys.argv[2]))
    try:
        mutagen.apev2.APEv2(path)
    except mutagen.apev2.APENoHeaderError:
        # The timed rounds replace a tag, as the plug-in's do.
        tag = mutagen.apev2.APEv2()
        tag["Title"] = "x"
        tag.save(path)
    one_round(path)
    micros = []
    for _ in range(rounds):
        start = time.perf_counter()
        one_round(path)
        micros.append((time.perf_counter() - start) * 1e6)
    micros.sort()
    print(json.dumps({"median_us": micros[len(micros) // 2], "best_us": micros[0], "rounds": rounds}))


if __name__ == "__main__":
    main()
