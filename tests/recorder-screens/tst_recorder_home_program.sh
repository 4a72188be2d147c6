#!/usr/bin/env bash
# The real recorder: its home window is mapped at 1015 x 196, centred on the screen; the window
# manager's close hides it and the program keeps running; SIGTERM then ends it with 143.
#   tst_recorder_home_program.sh RECORDER
set -uo pipefail
recorder="$1"
work="$(mktemp -d)"
"$recorder" >"$work/out.log" 2>&1 &
pid=$!
fail() { echo "FAIL: $*"; tail -n 30 "$work/out.log"; kill -9 "$pid" 2>/dev/null; exit 1; }
wait_for() {  # wait_for SECONDS COMMAND...
    local deadline=$((SECONDS + $1)); shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}
home_window() { timeout 10 xdotool search --onlyvisible --pid "$pid" --name '^Orvane Record$' 2>/dev/null | head -n1; }
# The search walks every window and gives up on one that goes away meanwhile (the program makes
# and drops windows while it starts), so it is repeated until it finds the home window; from then
# on that window is asked about by its id.
find_home() { window="$(home_window)"; [ -n "$window" ]; }
viewable() { xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable'; }
field() { awk -v key="$1" -F: '$1 ~ key { gsub(/ /, "", $2); print $2 }' <<<"$info"; }

wait_for 60 find_home || fail "no home window mapped"
info="$(xwininfo -id "$window")" || fail "the home window $window cannot be read"
X="$(field 'Absolute upper-left X')"; Y="$(field 'Absolute upper-left Y')"
WIDTH="$(field 'Width')"; HEIGHT="$(field 'Height')"
[ "$WIDTH" -eq 1015 ] && [ "$HEIGHT" -eq 196 ] || fail "home window is ${WIDTH}x${HEIGHT}"
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
centre_x=$(( (screen_w - WIDTH) / 2 )); centre_y=$(( (screen_h - HEIGHT) / 2 ))
[ $(( X - centre_x )) -le 1 ] && [ $(( centre_x - X )) -le 1 ] \
    && [ $(( Y - centre_y )) -le 1 ] && [ $(( centre_y - Y )) -le 1 ] \
    || fail "home window at $X,$Y, not centred ($centre_x,$centre_y)"
echo "ok   home window mapped at 1015x196, centred"

wmctrl -i -c "$window" || fail "the window manager did not take the close request"
unmapped() { ! viewable; }
wait_for 30 unmapped || fail "closing did not hide the home window"
kill -0 "$pid" 2>/dev/null || fail "the program ended when its window was closed"
echo "ok   closing hides the window, the program runs on"

kill -TERM "$pid"
wait "$pid"
rc=$?
[ "$rc" -eq 143 ] || fail "exit code $rc after SIGTERM, expected 143"
echo "ok   SIGTERM ends it with 143"
rm -rf "$work"
