#!/usr/bin/env bash
# Installs what is missing, builds the player with its Data tree into build/,
# and starts it there.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/build.sh" "$root/build"
cd "$root/build"
exec ./emberwick
