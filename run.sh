#!/usr/bin/env bash
# Installs what is missing for building and running (not the test tools: those
# come with ./test.sh), builds the player with its Data tree into build/, and
# starts it there.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/build.sh" --run-only "$root/build"
cd "$root/build"
exec ./emberwick
