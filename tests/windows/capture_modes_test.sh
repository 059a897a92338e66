#!/usr/bin/env bash
# emberwick-capture.exe under Wine beyond single stills: a range of frames
# equals the Linux capture's frames; --video without an ffmpeg.exe on the
# PATH is refused with a clear message and leaves nothing; and Data with
# Windows' own kinds of broken files (a folder in a picture's place, a
# picture named after a device, a path too long for the ANSI file calls)
# still renders, naming each picture it could not load.
set -u
windows=$1
linux=$2
source "$(dirname "$0")/lib/wine.bash"

windows_copy "$work/windows"
cd "$work/windows" || fail "no copy of the Windows folder"

# Frames: three frames of a range, each equal to the Linux capture's.
on_wine ./emberwick-capture.exe --from 20.5 --to 20.6 --fps 30 --size 160x90 --frames frames \
    >"$work/frames.txt" 2>&1 || fail "the Windows capture of a range failed: $(cat "$work/frames.txt")"
(cd "$linux" && ./capture/emberwick-capture --from 20.5 --to 20.6 --fps 30 --size 160x90 --frames "$work/linux-frames") \
    >"$work/linux-frames.txt" 2>&1 || fail "the Linux capture of a range failed: $(cat "$work/linux-frames.txt")"
count=0
for frame in "$work"/linux-frames/frame_*.png; do
    name=$(basename "$frame")
    [ -f "frames/$name" ] || fail "the Windows capture wrote no $name"
    differing=$(differing_pixels "frames/$name" "$frame")
    [ "$differing" = 0 ] || fail "$name differs in $differing pixels"
    count=$((count + 1))
done
[ "$count" -eq 3 ] || fail "$count frames instead of 3"
[ "$(ls frames | wc -l)" -eq 3 ] || fail "the Windows capture wrote $(ls frames | wc -l) frames instead of 3"

# Video without ffmpeg.exe: refused, status 1, no file under the asked name.
PATH=/usr/bin:/bin on_wine ./emberwick-capture.exe --from 20 --to 20.1 --fps 30 --size 160x90 --video show.mp4 \
    >"$work/video.txt" 2>&1
status=$?
[ $status -eq 1 ] || fail "status $status for --video without ffmpeg.exe ($(cat "$work/video.txt"))"
grep -q "no ffmpeg.exe on the PATH" "$work/video.txt" || fail "no clear refusal: $(cat "$work/video.txt")"
[ ! -e show.mp4 ] || fail "a video file was left"

# Broken Data in Windows' own ways; the still is still written, each broken
# picture named.
# A folder in a picture's place is no file: the scan passes it over, as on Linux.
rm Data/Textures/UL03.png && mkdir Data/Textures/UL03.png
cp Data/Textures/UL04.png Data/Textures/CON.png
# A path of more than 259 characters, which the ANSI file calls refuse.
long=$(printf 'l%.0s' {1..246}).png
cp Data/Textures/UL05.png "Data/Textures/$long"
on_wine ./emberwick-capture.exe --time 20 --size 160x90 --out still.png >"$work/broken.txt" 2>&1 ||
    fail "the capture stopped on broken Data: $(cat "$work/broken.txt")"
[ "$(head -c 8 still.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no still written"
for name in CON.png "$long"; do
    grep -q "DevIL failed to load: $name" "$work/broken.txt" || fail "$name was not refused: $(cat "$work/broken.txt")"
done
echo PASS
