#!/usr/bin/env bash
# The real recorder started with "-d": its window is mapped, today's log holds the start lines
# and the debug line, the start event reaches the event sender, a second start ends with 1,
# and SIGTERM ends it with 143 and the closing lines, without an exit event.
#   recorder_program_test.sh RECORDER
set -uo pipefail
recorder="$1"
work="$(mktemp -d)"
config="${XDG_CONFIG_HOME:-$HOME/.config}/Tarvoli/Recorder"
logs="${XDG_CACHE_HOME:-$HOME/.cache}/Tarvoli/Recorder/OrvaneLogs"
log="$logs/$(date +%F).txt"
mkdir -p "$config"
cat >"$work/Selvandi" <<STUB
#!/bin/sh
printf '%s\n' "\$*" >>"$work/sent.txt"
STUB
chmod +x "$work/Selvandi"
printf '[Analytics]\nsenderPath=%s\n' "$work/Selvandi" >"$config/OrvaneSettings.ini"

"$recorder" -d >"$work/out.log" 2>&1 &
pid=$!
fail() { echo "FAIL: $*"; echo "--- log:"; cat "$log" 2>/dev/null | tail -n 40; kill -9 "$pid" 2>/dev/null; exit 1; }
wait_for() {  # wait_for SECONDS COMMAND...
    local deadline=$((SECONDS + $1)); shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}
window_of() { timeout 10 xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1; }
has_window() { [ -n "$(window_of "$pid")" ]; }

wait_for 60 has_window || fail "no window mapped"
[ -f "$log" ] || fail "no log file $log"
for line in "ZON_DEBUG mode enabled" "[RecordServiceSourceImpl] Created" \
            "[RecordServiceSourceImpl] Host initialized at: \"local:$XDG_RUNTIME_DIR/recordservice\""; do
    grep -qF "$line" "$log" || fail "log lacks: $line"
done
echo "ok   window mapped, start lines logged"

sent_start() { grep -q '^/SendInfo Window Launch Activity Info_Start Attribute ' "$work/sent.txt" 2>/dev/null; }
wait_for 30 sent_start || fail "no start event reached the event sender"
echo "ok   the start event reached the event sender"

timeout 60 "$recorder" >"$work/second.log" 2>&1 &
second=$!
wait "$second"
rc=$?
[ "$rc" -eq 1 ] || fail "second start ended with $rc, expected 1"
echo "ok   a second start ends with 1"

kill -TERM "$pid"
wait "$pid"
rc=$?
[ "$rc" -eq 143 ] || fail "exit code $rc after SIGTERM, expected 143"
tr -d '\r' <"$log" | grep -A1 " exit Naro: 143$" | tail -n1 \
    | grep -q " =============================================================$" || fail "no closing lines with 143"
grep -q "Info_Exit" "$work/sent.txt" && fail "an exit event was sent at the end of the session"
echo "ok   SIGTERM ends with 143, the closing lines and no exit event"

echo "4 passed, 0 failed"
rm -rf "$work"
