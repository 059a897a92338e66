#!/usr/bin/env bash
# Broken pictures in Data do not stop the show: with a loading-screen picture,
# a layer picture and a model map cut short, emberwick-capture still renders
# its still, in good time, and names each broken picture in the load message.
set -u
build=$2
capture=$(cd "$build" && pwd)/capture/emberwick-capture
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -d "$build/Data" ] || fail "no Data folder in $build"
cp -r "$build/Data" "$work/Data"

cut() { head -c "$2" "$build/Data/$1" >"$work/Data/$1"; }
cut Loading.jpg 12                 # a JPEG that ends inside its first segment
cut Textures/UL01.png 64           # a PNG that ends inside its first image data chunk
size=$(stat -c %s "$build/Data/Models/Spikeball_spike.jpg")
cut Models/Spikeball_spike.jpg $((size / 2))  # a JPEG that ends inside its scan

cd "$work" || fail "no work folder"
# Before the guard, DevIL waited forever on such files: the time limit turns a hang into a failure.
timeout 240 "$capture" --time 20 --out "$work/still.png" --size 160x90 >"$work/out.txt" 2>&1
status=$?
[ $status -ne 124 ] || fail "the capture hung on the broken pictures"
[ $status -eq 0 ] || fail "status $status ($(cat "$work/out.txt"))"
[ "$(head -c 8 "$work/still.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no still written"
for name in Loading.jpg UL01.png Spikeball_spike.jpg; do
    grep -qx "emberwick-capture: DevIL failed to load: $name" "$work/out.txt" ||
        fail "no load message for $name ($(cat "$work/out.txt"))"
done
echo PASS
