#!/usr/bin/env bash
# The programs' command lines: help, parse errors, project lookup and refused sessions.
# Expected texts are looked for in the output and in the log files.
#   command_line_test.sh RECORDER EDITOR
set -uo pipefail
recorder="$1"; editor="$2"
work="$(mktemp -d)"
mkdir -p "$work/folder.kwtp"
touch "$work/notes.kwtp.bak"

# The programs' own lines go to their log files; the parser's texts to the terminal.
logs="${XDG_CACHE_HOME:-$HOME/.cache}/Tarvoli/Recorder/OrvaneLogs"

passed=0; failed=0
# check NAME EXPECTED_EXIT_CODE EXPECTED_TEXT_OR_EMPTY -- COMMAND...
check() {
    local name="$1" want_rc="$2" want_text="$3"; shift 4
    local out rc
    rm -rf "$logs"
    out="$(timeout 30 "$@" 2>&1)"; rc=$?
    out="$out$(cat "$logs"/* 2>/dev/null)"
    if [ "$rc" -ne "$want_rc" ]; then
        echo "FAIL $name: exit code $rc, expected $want_rc"; echo "$out" | tail -n 5; failed=$((failed + 1)); return
    fi
    if [ -n "$want_text" ] && ! grep -qF -- "$want_text" <<<"$out"; then
        echo "FAIL $name: output lacks '$want_text'"; echo "$out" | tail -n 5; failed=$((failed + 1)); return
    fi
    echo "ok   $name"; passed=$((passed + 1))
}

check "recorder --help"             0 "Orvane Recorder"   -- "$recorder" --help
check "recorder -h lists debug"     0 "Enable debug mode" -- "$recorder" -h
check "recorder unknown option"     1 "Unknown option"    -- "$recorder" --bogus
check "recorder refuses Wayland"    4 "Wayland"           -- env WAYLAND_DISPLAY=wayland-0 "$recorder"
check "recorder needs a display"    4 "DISPLAY"           -- env -u DISPLAY "$recorder"
check "recorder --help on Wayland"  0 "Orvane Recorder"   -- env WAYLAND_DISPLAY=wayland-0 "$recorder" --help
check "editor --help"               0 "Orvane Editor"     -- "$editor" --help
check "editor --version"            0 "2.0.0"             -- "$editor" --version
check "editor unknown option"       1 "Unknown option"    -- "$editor" --bogus
check "editor without project"      2 "No project file specified." -- "$editor"
check "editor missing project"      3 "Project file does not exist:" -- "$editor" --project "$work/none.kwtp"
check "editor project is a folder"  3 "Project file does not exist:" -- "$editor" --project "$work/folder.kwtp"
check "editor positional not kwtp"  2 "No project file specified." -- "$editor" "$work/notes.kwtp.bak"
check "editor positional missing"   3 "Project file does not exist:" -- "$editor" "$work/NONE.KWTP"

rm -rf "$work"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
