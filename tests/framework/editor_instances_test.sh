#!/usr/bin/env bash
# One editor per project file: the same path a second time ends with 1 and a warning, and so does
# the same file spelled differently (through ".." or a symbolic link). Without a private runtime
# folder for the lock, editors run side by side and say why.
#   editor_instances_test.sh EDITOR
set -uo pipefail
editor="$1"
work="$(mktemp -d)"
mkdir -p "$work/p"
printf '{\n    "version": "1.0"\n}\n' >"$work/p/demo.kwtp"
logs="${XDG_CACHE_HOME:-$HOME/.cache}/Tarvoli/Recorder/OrvaneLogs"
pids=()
cleanup() { for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; tail -n 20 "$logs"/* 2>/dev/null; exit 1; }
wait_window() {
    local deadline=$((SECONDS + 60))
    while [ $SECONDS -lt $deadline ]; do
        [ -n "$(timeout 10 xdotool search --onlyvisible --pid "$1" 2>/dev/null)" ] && return 0
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.2
    done
    return 1
}

"$editor" --project "$work/p/demo.kwtp" >/dev/null 2>&1 &
pids+=($!)
wait_window "${pids[0]}" || fail "first editor shows no window"

timeout 30 "$editor" --project "$work/p/demo.kwtp" >/dev/null 2>&1
rc=$?
[ "$rc" -eq 1 ] || fail "second editor on the same path ended with $rc, expected 1"
grep -q "Another instance is already running for project:" "$logs"/*_warning.txt || fail "no warning logged"
echo "ok   same path: second editor ends with 1"

ln -s "$work/p" "$work/link"
for spelling in "$work/p/../p/demo.kwtp" "$work/link/demo.kwtp"; do
    timeout 30 "$editor" --project "$spelling" >/dev/null 2>&1
    rc=$?
    [ "$rc" -eq 1 ] || fail "an editor on $spelling ended with $rc, expected 1"
done
echo "ok   other spellings of the same file: second editor ends with 1"

# No XDG_RUNTIME_DIR, and the fallback folder taken by someone else (open to all).
mkdir -p "$work/tmp/velrec-runtime-$(id -u)" "$work/q"
chmod 755 "$work/tmp/velrec-runtime-$(id -u)"
cp "$work/p/demo.kwtp" "$work/q/demo.kwtp"
for n in 1 2; do
    env -u XDG_RUNTIME_DIR TMPDIR="$work/tmp" "$editor" --project "$work/q/demo.kwtp" >/dev/null 2>&1 &
    pids+=($!)
    wait_window "$!" || fail "editor $n without a private runtime folder shows no window"
done
grep -q "no private runtime folder: running without the single-instance check" "$logs"/*_warning.txt \
    || fail "no warning about the missing private runtime folder"
[ -z "$(ls -A "$work/tmp/velrec-runtime-$(id -u)")" ] || fail "something was put in the refused folder"
echo "ok   no private runtime folder: both editors run"
echo "3 passed, 0 failed"
