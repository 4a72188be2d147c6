#!/usr/bin/env bash
# Runs a command against a sound server of its own, so the devices a test counts on are exactly
# these, whatever other tests do to the shared server:
#   with_sound_server.sh two-microphones COMMAND...   "Studio Mic" and "Headset Mic" (the
#       system default), one output "Desk Speakers"
#   with_sound_server.sh no-output COMMAND...         "Studio Mic" and no output device
set -uo pipefail
layout="$1"; shift
source "$(dirname "$(readlink -f "$0")")/../../scripts/sound-server.sh"
runtime="$(mktemp -d "${TMPDIR:-/tmp}/pulse.XXXXXX")"
export XDG_RUNTIME_DIR="$runtime"
stop_server() { stop_sound_server; rm -rf "$runtime"; }
trap stop_server EXIT
start_pulse_daemon "$runtime" || exit 1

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
