#!/usr/bin/env bash
# Installs what is missing, builds, and starts the recorder in the current X session.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/configure.sh" -DVELREC_BUILD_TESTS=OFF -DVELREC_BUILD_BENCH=OFF
exec "${VELREC_BUILD_DIR:-$root/build}/bin/VelRecorderUI" "$@"
