#!/usr/bin/env bash
# Installs what is missing and builds the player and its Data tree into a build folder.
# Usage: scripts/build.sh [--run-only] [build-dir] [extra cmake options...]
# --run-only installs and builds only what running the player needs: no tests
# and no benchmarks (./run.sh). Without it the tests and benchmarks are built
# too, unless the extra options turn them off.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
deps=all
parts=(-DEMBERWICK_TESTS=ON -DEMBERWICK_BENCH=ON)
if [ "${1:-}" = --run-only ]; then
  deps=run
  parts=(-DEMBERWICK_TESTS=OFF -DEMBERWICK_BENCH=OFF)
  shift
fi
build="${1:-$root/build}"
shift || true
"$root/scripts/install-deps.sh" "$deps"
cmake -S "$root" -B "$build" "${parts[@]}" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
