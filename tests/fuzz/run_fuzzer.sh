#!/usr/bin/env bash
# Runs a libFuzzer program for a few seconds from its seed corpus; new inputs go to a folder of
# the test's own, crash inputs to ARTIFACTS (kept for a reproducer in crashes/).
#   run_fuzzer.sh PROGRAM SECONDS SEEDS ARTIFACTS
set -euo pipefail
program="$1" seconds="$2" seeds="$3" artifacts="$4"
work="${TMPDIR:-/tmp}/fuzz-corpus"
mkdir -p "$work" "$artifacts"
exec "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$work" "$seeds"
