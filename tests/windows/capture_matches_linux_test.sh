#!/usr/bin/env bash
# emberwick-capture.exe under Wine draws the same frames as the Linux
# emberwick-capture: the same times and sizes, across the show's segments
# (the model with its glow, the cross-fade, the black stretch, the layers),
# pixel for pixel. Both run on the same Mesa, with pictures decoded by DevIL
# on Linux and by the Windows picture layer.
set -u
windows=$1
linux=$2
source "$(dirname "$0")/lib/wine.bash"

windows_copy "$work/windows"
cd "$work/windows" || fail "no copy of the Windows folder"
for case in "3.5 160x90" "21.04 192x108" "47.9 160x120" "80.25 200x100" "117.6 160x90"; do
    read -r time size <<<"$case"
    on_wine ./emberwick-capture.exe --time "$time" --size "$size" --out "windows-$time.png" \
        >"$work/windows-$time.txt" 2>&1 || fail "the Windows capture failed at $time: $(cat "$work/windows-$time.txt")"
    (cd "$linux" && ./capture/emberwick-capture --time "$time" --size "$size" --out "$work/linux-$time.png") \
        >"$work/linux-$time.txt" 2>&1 || fail "the Linux capture failed at $time: $(cat "$work/linux-$time.txt")"
    differing=$(differing_pixels "windows-$time.png" "$work/linux-$time.png")
    echo "$time s at $size: $differing pixels differ"
    [ "$differing" = 0 ] || fail "the frames at $time s differ in $differing pixels"
done
echo PASS
