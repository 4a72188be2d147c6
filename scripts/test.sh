#!/usr/bin/env bash
# Installs what is missing, builds with the tests, and runs every test inside the test
# environment (scripts/test-env.sh). Extra arguments go to ctest, e.g. `-L foundation`.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELREC_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/configure.sh" -DVELREC_BUILD_TESTS=ON -DVELREC_BUILD_BENCH=ON
jobs="${VELREC_TEST_JOBS:-$(nproc)}"
# A failing test runs once more: a few X, GL and network tests still fail now and then for
# reasons not yet found (see docs/ARCHITECTURE.md, "Tests and benchmarks"); the first failure
# stays in the log, and a test that fails twice fails the run.
exec "$root/scripts/test-env.sh" ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$jobs" \
    --repeat until-pass:2 "$@"
