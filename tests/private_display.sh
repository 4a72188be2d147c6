#!/usr/bin/env bash
# Runs COMMAND on an X server of its own (1920x1080, Composite, MIT-SHM, DAMAGE, RANDR, XTEST),
# so that no window, pointer move or focus change of a test running in parallel reaches it:
# capture tests see only their own windows, input tests get every event they send.
# With VELREC_MONITORS="name:geometry ..." (xrandr's W/mmWxH/mmH+X+Y form) the screen is first
# split into RandR monitors; the first one takes the server's output.
# With VELREC_WINDOW_MANAGER=1 an openbox manages the windows, as on the shared server.
# With VELREC_COMPOSITOR=1 xcompmgr composites the screen (after openbox, if both are asked).
# VELREC_SCREEN_SIZE (WxH, default 1920x1080) sizes the server's screen for wider monitor sets.
#   private_display.sh COMMAND [ARGS...]      exit code: COMMAND's
set -uo pipefail

dir="$(mktemp -d "${TMPDIR:-/tmp}/velrec-x.XXXXXX")"
exec {display_fd}>"$dir/display"
Xvfb -displayfd "$display_fd" -screen 0 "${VELREC_SCREEN_SIZE:-1920x1080}x24" -nolisten tcp -noreset \
    +extension Composite +extension MIT-SHM +extension DAMAGE +extension RANDR +extension XTEST \
    >"$dir/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {display_fd}>&-
wm_pid=""
cm_pid=""
cleanup() {
    [ -n "$cm_pid" ] && { kill "$cm_pid" 2>/dev/null; wait "$cm_pid" 2>/dev/null; }
    [ -n "$wm_pid" ] && { kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; }
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT

for _ in $(seq 200); do
    [ -s "$dir/display" ] && break
    sleep 0.05
done
if [ ! -s "$dir/display" ]; then
    echo "private_display: Xvfb did not start" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$dir/display")"
unset WAYLAND_DISPLAY
export XDG_SESSION_TYPE=x11

output=screen
for monitor in ${VELREC_MONITORS:-}; do
    xrandr --setmonitor "${monitor%%:*}" "${monitor#*:}" "$output" || exit 1
    output=none
done

if [ "${VELREC_WINDOW_MANAGER:-0}" = 1 ]; then
    openbox --sm-disable >"$dir/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 200); do
        wmctrl -m >/dev/null 2>&1 && break
        sleep 0.05
    done
    if ! wmctrl -m >/dev/null 2>&1; then
        echo "private_display: openbox did not start" >&2
        cat "$dir/openbox.log" >&2
        exit 1
    fi
    # openbox names itself before it has finished starting, and a window mapped meanwhile is never
    # managed (it stays unmapped): the command starts once a probe window has been managed. A new
    # probe every 2 s, as one may have been mapped in that time, or be slow to come up.
    probes=()
    managed=0
    for step in $(seq 0 399); do
        if [ $((step % 40)) = 0 ]; then
            xmessage -name velrec-wm-probe -title velrec-wm-probe -geometry +0+0 probe >/dev/null 2>&1 &
            probes+=($!)
        fi
        wmctrl -l 2>/dev/null | grep -q velrec-wm-probe && { managed=1; break; }
        sleep 0.05
    done
    for pid in "${probes[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    if [ "$managed" != 1 ]; then
        echo "private_display: openbox manages no window" >&2
        cat "$dir/openbox.log" >&2
        exit 1
    fi
    for _ in $(seq 200); do
        wmctrl -l 2>/dev/null | grep -q velrec-wm-probe || break
        sleep 0.05
    done
fi

if [ "${VELREC_COMPOSITOR:-0}" = 1 ]; then
    # A test that needs the compositing to have begun waits for the manager's selection itself.
    xcompmgr >"$dir/xcompmgr.log" 2>&1 &
    cm_pid=$!
fi

"$@"
