#!/usr/bin/env bash
# Cross-builds the Windows programs (emberwick.exe, emberwick-capture.exe)
# with MinGW-w64 into a folder that holds everything a Windows machine needs
# beside its GL driver: the programs, the DLLs of their libraries and Data.
# The libraries are built from Debian's sources first (a second run reuses
# them). Needs the Linux build (its Data tree and its picture drawer).
# Usage: scripts/build-windows.sh [windows-build-dir] [linux-build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-windows}"
host="${2:-$root/build}"
[ -d "$host/Data" ] || { echo "build-windows.sh: no Linux build in $host (run scripts/build.sh first)" >&2; exit 1; }
"$root/scripts/build-windows-deps.sh" "$build/deps"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/scripts/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DEMBERWICK_WINDOWS_DEPS="$build/deps" -DEMBERWICK_HOST_BUILD="$host" >/dev/null
cmake --build "$build" -j"$(nproc)"
# Every DLL the programs import must be beside them or a part of Windows.
"$root/scripts/check-windows-imports.sh" "$build"
# The Linux build's release kit gets the Windows player and the DLLs beside
# it, for emberwick-release to pack.
kit="$host/release-kit/windows-x64"
rm -rf "$kit" && mkdir -p "$kit" && cp "$build/emberwick.exe" "$build"/*.dll "$kit/"
