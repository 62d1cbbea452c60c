#!/usr/bin/env python3
"""Writes samples/sample.wav, the audio that the main-job command encodes.

Four seconds of 44.1 kHz stereo 16-bit PCM: the chords C, A minor, F and G,
one second each, every note a few soft harmonics under a plucked envelope,
the notes of each chord spread across the stereo field. Deterministic: the
same bytes on every run, so the committed file can be checked against it.

usage: make-sample.py [OUTPUT]   (default: samples/sample.wav)
"""
import math
import os
import struct
import sys
import wave

RATE = 44100
CHORD_SECONDS = 1.0
# MIDI note numbers of each chord, root in the bass.
CHORDS = [
    [48, 60, 64, 67],  # C major
    [45, 57, 60, 64],  # A minor
    [41, 57, 60, 65],  # F major
    [43, 55, 59, 62],  # G major
]
HARMONICS = [1.0, 0.45, 0.22, 0.1]  # relative strengths of partials 1..4
PEAK = 0.7  # of full scale, about -3 dBFS


def frequency(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def envelope(t, length):
    """A plucked note: 10 ms attack, exponential decay, 60 ms release."""
    attack = 0.010
    release = 0.060
    if t < attack:
        level = t / attack
    else:
        level = math.exp(-2.2 * (t - attack))
    if t > length - release:
        level *= max(0.0, (length - t) / release)
    return level


def render():
    frames = int(RATE * CHORD_SECONDS * len(CHORDS))
    left = [0.0] * frames
    right = [0.0] * frames
    chord_frames = int(RATE * CHORD_SECONDS)
    for index, chord in enumerate(CHORDS):
        start = index * chord_frames
        for voice, note in enumerate(chord):
            # Spread the voices from left to right; each starts 40 ms after
            # the one below it, like a strummed chord.
            pan = voice / (len(chord) - 1)
            gain_left = math.cos(pan * math.pi / 2)
            gain_right = math.sin(pan * math.pi / 2)
            delay = int(0.040 * RATE * voice)
            length = chord_frames - delay
            base = frequency(note)
            for n in range(length):
                t = n / RATE
                value = 0.0
                for k, strength in enumerate(HARMONICS, start=1):
                    # Higher partials fade sooner, as on a string.
                    value += strength * math.exp(-1.5 * k * t) * math.sin(2 * math.pi * base * k * t)
                value *= envelope(t, length / RATE)
                left[start + delay + n] += value * gain_left
                right[start + delay + n] += value * gain_right
    peak = max(max(abs(v) for v in left), max(abs(v) for v in right))
    scale = PEAK * 32767.0 / peak
    data = bytearray()
    for l, r in zip(left, right):
        data += struct.pack("<hh", int(round(l * scale)), int(round(r * scale)))
    return bytes(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "samples", "sample.wav")
    with wave.open(output, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(render())
    print(output)


if __name__ == "__main__":
    main()
