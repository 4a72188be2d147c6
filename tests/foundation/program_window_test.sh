#!/usr/bin/env bash
# Starts a program under the test X server, waits until its window is mapped and visible,
# then ends it with SIGTERM and expects the orderly exit code 143.
#   program_window_test.sh PROGRAM [ARGS...]   (@PROJECT@ in ARGS becomes a project file)
set -uo pipefail
program="$1"; shift
work="$(mktemp -d)"
project="$work/Screen Recording/Screen Recording.kwtp"
mkdir -p "$(dirname "$project")"
printf '{\n    "version": "1.0"\n}\n' >"$project"
args=()
for a in "$@"; do
    if [ "$a" = "@PROJECT@" ]; then args+=("$project"); else args+=("$a"); fi
done

"$program" "${args[@]}" >"$work/program.log" 2>&1 &
pid=$!
fail() {
    echo "FAIL: $*"
    echo "--- program output:"; cat "$work/program.log"
    kill -9 "$pid" 2>/dev/null
    exit 1
}

# xdotool's own --sync gives up on the X error raised when some other client's window
# vanishes during the search, so poll instead.
window=""
deadline=$((SECONDS + 60))
while [ -z "$window" ] && [ $SECONDS -lt $deadline ] && kill -0 "$pid" 2>/dev/null; do
    window="$(timeout 10 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n1)"
    [ -n "$window" ] || sleep 0.1
done
[ -n "$window" ] || fail "no visible window of $(basename "$program") within 60 s"
kill -0 "$pid" 2>/dev/null || fail "program ended after mapping its window"
echo "window $window mapped: $(xdotool getwindowname "$window")"

kill -TERM "$pid"
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "program still running 30 s after SIGTERM"
wait "$pid"
rc=$?
[ "$rc" -eq 143 ] || fail "exit code $rc after SIGTERM, expected 143"
echo "ended with 143 after SIGTERM"
echo "1 passed, 0 failed"
rm -rf "$work"
