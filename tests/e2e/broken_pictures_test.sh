#!/usr/bin/env bash
# Broken pictures in Data do not stop the show: with a loading-screen picture,
# a layer picture and a model map cut short, emberwick-capture still renders
# its still, in good time, and names each broken picture in the load message.
# The first two are cut where DevIL on its own waits for bytes forever.
set -u
build=$2
source "$(dirname "$0")/lib/capture.bash"
[ -d "$build/Data" ] || fail "no Data folder in $build"
cp -r "$build/Data" "$work/Data"

cut() { head -c "$2" "$build/Data/$1" >"$work/Data/$1"; }
# A JPEG that ends right after the length of a comment segment.
{ head -c 20 "$build/Data/Loading.jpg"; printf '\xff\xfe\x00\x10'; } >"$work/Data/Loading.jpg"
# A PNG whose chunk after the header runs past the end of the file.
{ head -c 33 "$build/Data/Textures/UL01.png"; printf '\x00\x00\xf0\x04gAMA'; head -c 200 /dev/zero; } \
    >"$work/Data/Textures/UL01.png"
# A JPEG that ends inside its scan.
size=$(stat -c %s "$build/Data/Models/Spikeball_spike.jpg")
cut Models/Spikeball_spike.jpg $((size / 2))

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
