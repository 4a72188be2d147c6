#!/usr/bin/env bash
# Runs one test with folders of its own (HOME, XDG_CONFIG/DATA/CACHE/STATE_HOME, TMPDIR), so
# locks, settings and files of tests running side by side never meet. The X server and the
# sound server of scripts/test-env.sh stay shared.
set -uo pipefail
dir="$(mktemp -d "${TMPDIR:-/tmp}/velrec-test.XXXXXX")"
export HOME="$dir/home" TMPDIR="$dir/tmp"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
mkdir -p "$HOME" "$TMPDIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
"$@"
rc=$?
rm -rf "$dir"
exit $rc
