#!/usr/bin/env bash
# The main job: builds the plug-in, its encoder library and the host program
# for Linux, encodes the sample that ships with the project (a few seconds of
# chords) into a tagged MP3 through the plug-in, and shows what came out:
# where the file is, its bitrate, its duration and its tag.
#
# Needs no input. Installs what is missing first (as root): only what the
# build and the encoding need, not the test tools.
# ORVANE_BUILD_DIR picks another build folder (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/lib.sh

scripts/setup.sh encode

build=${ORVANE_BUILD_DIR:-build/release}
cmake --preset release -B "$build" >/dev/null
echo "building the plug-in, the encoder library, the programs and the man pages..."
main_job_build "$build"

mkdir -p "$build/sample"
base=$root/$build/sample/orvane-sample
mp3=$base.mp3
echo
"$build/bin/orvane-encode" \
  --title "Orvane Sample" \
  --artist "The Orvane developers" \
  --album "Orvane Demo" \
  --genre "Ambient" \
  --year "2024" \
  --comment "C, A minor, F and G, encoded by the Orvane MP3 plug-in" \
  --track 1 \
  -o "$base" samples/sample.wav

echo
echo "MP3 file:  $mp3"
"$build/bin/orvane-encode" --list-qualities |
  sed -n 's/ (as row [0-9]*)//; s/^\* *\([0-9]*\)  \(.*[^ ]\)  *\(-.*\)$/quality:   \2 (row \1), as lame \3/p'
# Debian's python has mutagen; a python3 earlier on the PATH may not.
/usr/bin/python3 - "$mp3" <<'PY'
import sys

import mutagen.mp3

info = mutagen.mp3.MP3(sys.argv[1]).info
modes = {mutagen.mp3.BitrateMode.CBR: "constant", mutagen.mp3.BitrateMode.VBR: "variable",
         mutagen.mp3.BitrateMode.ABR: "average"}
channels = {mutagen.mp3.STEREO: "stereo", mutagen.mp3.JOINTSTEREO: "joint stereo",
            mutagen.mp3.DUALCHANNEL: "dual channel", mutagen.mp3.MONO: "mono"}
print("bitrate:   %d kbps (%s), %d Hz, %s" % (round(info.bitrate / 1000), modes.get(info.bitrate_mode, "unknown"),
                                              info.sample_rate, channels.get(info.mode, "?")))
print("duration:  %.2f s" % info.length)
PY
echo "tags:"
"$build/bin/orvane-tags" show "$mp3" | sed 's/^/  /'
