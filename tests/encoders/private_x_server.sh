#!/usr/bin/env bash
# Runs COMMAND against an X server of its own, so that moving and clicking the pointer never
# disturbs tests running beside it on the shared one. Qt runs offscreen with two side-by-side
# screens of 960x1080 over the 1920x1080 X screen: Xvfb cannot show two RandR monitors, while
# the pointer itself still comes from the X server through its own connection.
set -uo pipefail
dir="$(mktemp -d "${TMPDIR:-/tmp}/velrec-x.XXXXXX")"
exec {display_fd}>"$dir/display"
Xvfb -displayfd "$display_fd" -screen 0 1920x1080x24 -nolisten tcp -noreset +extension XTEST \
    >"$dir/xvfb.log" 2>&1 &
xvfb=$!
exec {display_fd}>&-
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 200); do [ -s "$dir/display" ] && break; sleep 0.05; done
[ -s "$dir/display" ] || { echo "private Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$dir/display")"
cat >"$dir/screens.json" <<'JSON'
{"screens": [
  {"name": "left", "x": 0, "y": 0, "width": 960, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "right", "x": 960, "y": 0, "width": 960, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
]}
JSON
export QT_QPA_PLATFORM="offscreen:configfile=$dir/screens.json" XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY
"$@"
