#!/usr/bin/env bash
# Runs COMMAND with Qt offscreen on two side-by-side screens of 960x1080 over the 1920x1080 X
# screen of the private X server it runs on: Xvfb cannot show two RandR monitors, while the
# pointer itself still comes from the X server through its own connection.
set -uo pipefail
config="$(mktemp "${TMPDIR:-/tmp}/velrec-screens.XXXXXX.json")"
trap 'rm -f "$config"' EXIT
cat >"$config" <<'JSON'
{"screens": [
  {"name": "left", "x": 0, "y": 0, "width": 960, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
  {"name": "right", "x": 960, "y": 0, "width": 960, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
]}
JSON
export QT_QPA_PLATFORM="offscreen:configfile=$config"
"$@"
