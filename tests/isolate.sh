#!/usr/bin/env bash
# Runs one test with folders of its own (HOME, XDG_CONFIG/DATA/CACHE/STATE_HOME, XDG_RUNTIME_DIR,
# TMPDIR), so locks, settings, sockets and files of tests running side by side never meet. The X
# server and the sound server of scripts/test-env.sh stay shared.
set -uo pipefail
dir="$(mktemp -d "${TMPDIR:-/tmp}/velrec-test.XXXXXX")"
export HOME="$dir/home" TMPDIR="$dir/tmp"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
# The sound server stays the one of the outer runtime folder.
if [ -z "${PULSE_SERVER:-}" ] && [ -n "${XDG_RUNTIME_DIR:-}" ]; then
    export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
fi
export XDG_RUNTIME_DIR="$dir/runtime"
mkdir -p "$HOME" "$TMPDIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
"$@"
rc=$?
rm -rf "$dir"
exit $rc
