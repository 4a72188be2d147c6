#!/usr/bin/env bash
# Installs what is missing, builds with the tests, and runs every test inside the test
# environment (scripts/test-env.sh). Extra arguments go to ctest, e.g. `-L foundation`.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELREC_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/configure.sh" -DVELREC_BUILD_TESTS=ON -DVELREC_BUILD_BENCH=ON
jobs="$(nproc)"
exec "$root/scripts/test-env.sh" ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$jobs" "$@"
