#!/usr/bin/env bash
# The recorder under a real window manager: a close request while Alt+F4 is held is refused,
# an ordinary close request hides the window but the program stays, a second start ends with 1
# and brings the window back, and SIGTERM ends it with 143.
#   close_and_session_end_test.sh RECORDER
set -uo pipefail
recorder="$1"
work="$(mktemp -d)"
"$recorder" >"$work/out.log" 2>&1 &
pid=$!
fail() { echo "FAIL: $*"; kill -9 "$pid" 2>/dev/null; exit 1; }
visible_window() { timeout 10 xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1; }
wait_visible() {  # wait_visible yes|no SECONDS
    local deadline=$((SECONDS + $2)) w
    while [ $SECONDS -lt $deadline ]; do
        w="$(visible_window)"
        if [ "$1" = yes ] && [ -n "$w" ]; then echo "$w"; return 0; fi
        if [ "$1" = no ] && [ -z "$w" ]; then return 0; fi
        sleep 0.2
    done
    return 1
}

window="$(wait_visible yes 60)" || fail "no window"
xdotool windowactivate --sync "$window" 2>/dev/null
logs="${XDG_CACHE_HOME:-$HOME/.cache}/Tarvoli/Recorder/OrvaneLogs"
# No key repeat: a held Alt+F4 would otherwise send a close request with every repeat, and the
# ones still queued when the keys go up would rightly close the window.
xset r off
xdotool keydown alt F4
# Held until the recorder has seen the close request (it logs the refusal), at most 20 s: on a
# loaded machine the request may reach it only seconds later.
for _ in $(seq 100); do
    grep -rqs "Alt+F4 detected" "$logs" && break
    sleep 0.2
done
xdotool keyup F4 alt
wait_visible yes 1 >/dev/null || fail "Alt+F4 closed the window"
echo "ok   Alt+F4 is refused"

wmctrl -i -c "$window"
wait_visible no 10 || fail "an ordinary close request did not hide the window"
kill -0 "$pid" 2>/dev/null || fail "closing the window ended the program"
echo "ok   closing hides the window and the program stays"

timeout 30 "$recorder" >/dev/null 2>&1
rc=$?
[ "$rc" -eq 1 ] || fail "second start ended with $rc, expected 1"
wait_visible yes 15 >/dev/null || fail "second start did not bring the window back"
echo "ok   a second start ends with 1 and wakes the first"

kill -TERM "$pid"
wait "$pid"
rc=$?
[ "$rc" -eq 143 ] || fail "exit code $rc after SIGTERM"
echo "ok   SIGTERM ends with 143"
echo "4 passed, 0 failed"
rm -rf "$work"
