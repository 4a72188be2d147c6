#!/bin/sh
# Stands in for the editor program beside the test: records its arguments, one per line, with
# an empty line after each start.
[ -n "$VELREC_STUB_EDITOR_LOG" ] || exit 0
{ printf '%s\n' "$@"; echo; } >> "$VELREC_STUB_EDITOR_LOG"
