#!/usr/bin/env bash
# Runs COMMAND with a PulseAudio server of its own (null sink and null source, as the shared one
# of scripts/test-env.sh), so that no tone of a test running beside it reaches its sink: tests
# that judge the timing of sound they play themselves.
#   private_sound.sh COMMAND [ARGS...]      exit code: COMMAND's
set -uo pipefail

source "$(dirname "$(readlink -f "$0")")/../scripts/sound-server.sh"

dir="$(mktemp -d "${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}/velrec-sound.XXXXXX")"
cleanup() {
    stop_sound_server
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

start_sound_server "$dir" || exit 1
"$@"
