#!/bin/sh
# Stands in for the crash-report program beside the test: records how it was started.
[ -n "$VELREC_STUB_REPORT_LOG" ] || exit 0
printf '%s\n' "$*" >> "$VELREC_STUB_REPORT_LOG"
