#!/usr/bin/env bash
# Runs a command against a sound server of its own, so the devices a test counts on are exactly
# these, whatever other tests do to the shared server:
#   with_sound_server.sh two-microphones COMMAND...   "Studio Mic" and "Headset Mic" (the
#       system default), one output "Desk Speakers"
#   with_sound_server.sh no-output COMMAND...         "Studio Mic" and no output device
set -uo pipefail
layout="$1"; shift
runtime="$(mktemp -d "${TMPDIR:-/tmp}/pulse.XXXXXX")"
export XDG_RUNTIME_DIR="$runtime" PULSE_RUNTIME_PATH="$runtime/pulse"
export PULSE_SERVER="unix:$runtime/native"
mkdir -p "$PULSE_RUNTIME_PATH"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$runtime/native" \
    >"$runtime/pulse.log" 2>&1 &
server=$!
stop_server() { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$runtime"; }
trap stop_server EXIT
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl info >/dev/null 2>&1 || { echo "sound server did not start"; cat "$runtime/pulse.log"; exit 1; }

source_() { pactl load-module module-null-source source_name="$1" rate=48000 \
    "description='$2'" >/dev/null || exit 1; }
sink_() { pactl load-module module-null-sink sink_name="$1" rate=48000 \
    "sink_properties=\"device.description='$2'\"" >/dev/null || exit 1; }
case "$layout" in
    two-microphones)
        source_ studio_mic "Studio Mic"
        source_ headset_mic "Headset Mic"
        sink_ desk_speakers "Desk Speakers"
        pactl set-default-source headset_mic
        pactl set-default-sink desk_speakers ;;
    no-output)
        source_ studio_mic "Studio Mic" ;;
    *) echo "unknown layout $layout"; exit 2 ;;
esac
"$@"
