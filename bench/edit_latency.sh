#!/usr/bin/env bash
# How soon emberwick-studio shows a track edit made with a key.
#
# Usage: bench/edit_latency.sh [edits] [size] [studio]
#   edits   how many edits, paused and then playing (default 20)
#   size    the window (default 640x360)
#   studio  the executable (default build/studio/emberwick-studio beside this script)
#
# Runs the studio on a scratch copy of the build's Data (its choreography
# text copied too, so nothing is saved into the sources; nothing is saved
# anyway) under a virtual X server of its own, at 20 s with the track lanes
# shown, inserts a key on camview.x and nudges it up and down by the fine
# step. The studio reports, for each edit, the time from handling the key to
# the presentation of the first frame that shows the edit, and its frame time;
# this prints the median and the worst of both, paused and playing. The
# target is one frame: the edit is in the frame drawn right after the key.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
edits=${1:-20}
size=${2:-640x360}
studio=${3:-$here/../build/studio/emberwick-studio}
source "$here/lib/studio_scratch.bash" "$@"

lines() { grep -c "edit on screen" "$log"; }

# Runs one studio ($1: --paused or --playing) and makes $edits edits.
measure() {
    local win X Y WIDTH HEIGHT SCREEN WINDOW i n
    launch_studio_at_20 "$1"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + 10))
    sleep 1
    # Playing: loop two seconds from 20 s, so the camera's key stays in view.
    [ "$1" = --paused ] || xdotool key --delay 100 i shift+Right o l shift+Left
    xdotool key t
    sleep 1
    xdotool key k
    for ((n = 1; n <= edits; n++)); do
        for ((i = 0; i < 100 && $(lines) < n; i++)); do sleep 0.05; done
        if ((n % 2)); then xdotool key equal; else xdotool key minus; fi
    done
    for ((i = 0; i < 100 && $(lines) < edits + 1; i++)); do sleep 0.05; done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
    # The first edit (the insert) is measured too.
    sed -n 's/.*edit on screen \([0-9]*\) ms after its key (frame \([0-9]*\) ms).*/\1 \2/p' "$log" |
        sort -n | awk -v what="${1#--}" '
            { latency[NR] = $1; frame += $2; if ($2 > worstFrame) worstFrame = $2 }
            END {
                if (NR == 0) { print what ": no edit was measured"; exit 1 }
                printf "%-8s edits %3d  key to frame median %4d ms, worst %4d ms   frame mean %4.0f ms, worst %4d ms\n",
                       what, NR, latency[int((NR + 1) / 2)], latency[NR], frame / NR, worstFrame
            }'
}

measure --paused
measure --playing
