#!/usr/bin/env bash
# Makes the transcriber tests' input files: a synthetic whisper model and its broken copies,
# speech from espeak-ng, video with and without sound, and damaged or empty media.
#   make_fixtures.sh OUT_DIR MODEL_TOOL
set -euo pipefail
out="$1"
tool="$2"
python=/usr/bin/python3
[ -x "$python" ] || python=python3

rm -rf "$out"
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -v error -y "$@"; }

"$python" "$tool" --shape small model-small.bin
# A model cut off in the middle of its tensors, and a file that is no model at all.
head -c 4000000 model-small.bin >model-truncated.bin
printf 'this is not a whisper model\n' >model-garbage.bin

# Exactly 3 s of speech, as whisper.cpp wants it and at a rate that needs resampling.
espeak-ng -w espeak.wav "Recording the screen with sound, then turning the speech into subtitles."
ff -i espeak.wav -af apad -t 3 -ar 16000 -ac 1 speech.wav
ff -i espeak.wav -af apad -t 3 -ar 48000 -ac 2 speech-48k-stereo.wav

# H.264 video with AAC sound, then a second, longer sound track that must not be read.
ff -f lavfi -i testsrc2=size=320x240:rate=25:duration=3 -i speech.wav \
   -f lavfi -i sine=frequency=440:duration=6:sample_rate=16000 \
   -map 0:v -map 1:a -map 2:a -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac \
   -t 3 clip.mp4
ff -f lavfi -i testsrc2=size=320x240:rate=25:duration=1 -c:v libx264 -preset ultrafast \
   -pix_fmt yuv420p video-only.mp4

# 45 s, so that recognition runs two 30 s windows and reports progress in between.
ff -f lavfi -i sine=frequency=300:duration=45:sample_rate=16000 long.wav

# An audio stream without a single sample, and a file that is not media.
ff -f lavfi -i anullsrc=sample_rate=16000:channel_layout=mono -t 0 empty.wav
head -c 3000 < <(yes 'no sound in here') >not-media.mp3

# A 1 s M4A whose movie header claims 49 days.
ff -f lavfi -i sine=frequency=300:duration=1:sample_rate=16000 -c:a aac huge-duration.m4a
"$python" - huge-duration.m4a <<'EOF'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
at = data.find(b"mvhd")
assert at > 0 and data[at + 4] == 0, "version 0 mvhd expected"
data[at + 20:at + 24] = (0xFFFFFFF0).to_bytes(4, "big")
open(path, "wb").write(data)
EOF

# Raw AAC whose parameters change mid-way: 1 s stereo at 48 kHz, then 1 s mono at 16 kHz.
ff -f lavfi -i sine=frequency=300:duration=1:sample_rate=48000 -ac 2 -c:a aac part1.aac
ff -f lavfi -i sine=frequency=500:duration=1:sample_rate=16000 -ac 1 -c:a aac part2.aac
cat part1.aac part2.aac >format-change.aac
rm -f part1.aac part2.aac espeak.wav
