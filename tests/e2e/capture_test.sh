#!/usr/bin/env bash
# emberwick-capture as a user runs it: bad arguments are refused with a message,
# frames are deterministic, a still frame equals the same moment of a range,
# the timeline's 16 s boundary shows, and a video gets the right length.
set -u
build=$2
source "$(dirname "$0")/lib/capture.bash"
cd "$build" || fail "no build folder"

# Refused: a clear message and status 1 or 2 (never a crash).
refuse() {
    local expect=$1
    shift
    "$capture" "$@" >"$work/out.txt" 2>&1
    local status=$?
    [ $status -eq 1 ] || [ $status -eq 2 ] || fail "status $status for: $*"
    grep -q -- "$expect" "$work/out.txt" || fail "no message naming '$expect' for: $* ($(cat "$work/out.txt"))"
}
refuse "--time" --time -1 --out "$work/a.png"
refuse "--fps" --from 0 --to 1 --fps 0 --frames "$work/frames"
refuse "--size" --time 1 --out "$work/a.png" --size 0x0
refuse "cannot write" --time 1 --out /nonexistent/folder/a.png
refuse "cannot write" --time 1 --out "$work"
(cd "$work" && refuse "no Data folder" --time 1 --out "$work/a.png")

"$capture" --help | grep -q "Usage" || fail "--help prints no usage"

size=160x90
shot() { "$capture" --time "$1" --out "$2" --size $size >/dev/null 2>&1 || fail "capture at $1 s failed"; }

# The same arguments give the same pixels.
shot 20 "$work/20a.png"
shot 20 "$work/20b.png"
cmp -s "$work/20a.png" "$work/20b.png" || fail "two captures at 20 s differ"

# The glowing model at 15.99 s, the cross-fade's first moment at 16 s.
shot 15.99 "$work/1599.png"
shot 16 "$work/16.png"
cmp -s "$work/1599.png" "$work/16.png" && fail "frames at 15.99 s and 16 s are the same"

# A still frame is the frame a range shows at that moment.
"$capture" --from 16 --to 21 --fps 5 --frames "$work/frames" --size $size >/dev/null 2>&1 || fail "range failed"
[ "$(ls "$work/frames" | wc -l)" -eq 25 ] || fail "expected 25 frames, got $(ls "$work/frames" | wc -l)"
cmp -s "$work/20a.png" "$work/frames/frame_000020.png" || fail "the still at 20 s differs from the range's frame at 20 s"

# Without a display of its own the capture starts a virtual one.
env -u DISPLAY "$capture" --time 20 --out "$work/nodisplay.png" --size $size >/dev/null 2>&1 || fail "no-display capture failed"
cmp -s "$work/20a.png" "$work/nodisplay.png" || fail "the no-display capture differs"

# A two-second video at 10 fps: 20 frames, two seconds, sound when the soundtrack exists.
"$capture" --from 30 --to 32 --fps 10 --video "$work/v.mp4" --size $size >/dev/null 2>&1 || fail "video failed"
frames=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$work/v.mp4")
[ "$frames" = 20 ] || fail "video has $frames frames, expected 20"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/v.mp4")
awk -v d="$duration" 'BEGIN { exit !(d > 1.9 && d < 2.1) }' || fail "video lasts $duration s"
if [ -f Data/Sound/Skyloom.mp3 ]; then
    ffprobe -v error -select_streams a -show_entries stream=codec_type -of csv=p=0 "$work/v.mp4" | grep -q audio ||
        fail "the video has no sound"
fi
echo PASS
