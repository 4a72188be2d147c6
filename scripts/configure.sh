#!/usr/bin/env bash
# Configures and builds the project in build/ (ccache and Ninja when present).
#   scripts/configure.sh [extra CMake arguments...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELREC_BUILD_DIR:-$root/build}"

generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
fi
cmake -S "$root" -B "$build" "${generator[@]}" "$@"
# VELREC_BUILD_JOBS caps the compile jobs when several builds share one machine.
cmake --build "$build" -j "${VELREC_BUILD_JOBS:-$(nproc)}"
