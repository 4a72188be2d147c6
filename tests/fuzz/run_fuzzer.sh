#!/usr/bin/env bash
# Runs a libFuzzer program for a few seconds from its seed corpus and kept crash inputs; the
# inputs it finds go to a folder of its own, removed afterwards, and crash inputs to ARTIFACTS
# (copy one into crashes/<name>/ to keep it as a reproducer). Any sanitizer report, crash or
# broken invariant ends the run with a non-zero exit code.
#   run_fuzzer.sh PROGRAM SECONDS ARTIFACTS INPUT_FOLDER...
set -euo pipefail
program="$1" seconds="$2" artifacts="$3"
shift 3
work="$(mktemp -d "${TMPDIR:-/tmp}/fuzz-corpus.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"
"$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$work" "$@"
