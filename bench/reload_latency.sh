#!/usr/bin/env bash
# How soon emberwick-studio shows a saved file, and whether reloading leaks.
#
# Usage: bench/reload_latency.sh [saves] [size] [studio]
#   saves   how many saves of each kind (default 20)
#   size    the window (default 640x360)
#   studio  the executable (default build/studio/emberwick-studio beside this script)
#
# Runs the studio on a scratch copy of the build's Data under a virtual X
# server of its own, at 20 s, where the frame uses the scene's fragment
# shader, the subtitle picture and the camera's tracks (playing, it loops
# there). Each save rewrites
# one of those files in one write, either renamed into place from a temporary
# file or written in place (its close completes it), and waits until the
# studio has shown it. The studio reports, for each reload, the time from the
# file's completion as the watcher recorded it to the first presented frame
# that uses it; this prints the median and the worst of those for each kind
# and way of saving, paused (a reload redraws at once) and playing (the reload
# waits for the frame being drawn), with the studio's own frame time beside
# them (the budget is 150 ms plus one frame). Then, playing,
# it saves each file 67 more times (MORE_SAVES) and prints the studio's
# resident memory before and after each kind.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
saves=${1:-20}
more=${MORE_SAVES:-67}  # of each kind for the memory check
size=${2:-640x360}
studio=${3:-$here/../build/studio/emberwick-studio}
source "$here/lib/studio_scratch.bash" "$@"

# Starts the studio at 20 s, paused with --paused; playing, it loops the two
# seconds from there, which show the shader, the picture and the track.
run_studio() {
    local win X Y WIDTH HEIGHT SCREEN WINDOW
    launch_studio_at_20 "$1"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    sleep 1
    [ "$1" = --paused ] || xdotool key --delay 100 i shift+Right o l shift+Left
    sleep 1
}

# Saves file $1 from $2 (alternating with $3) $4 times, renamed into place
# or, when $5 is "in-place", written over it; each time waits for the
# studio's report. Prints the reported latencies, one per line.
save_and_measure() {
    local file=$1 a=$2 b=$3 count=$4 how=${5:-renamed} name lines source
    name=$(basename "$file")
    for ((n = 1; n <= count; n++)); do
        lines=$(grep -c "^emberwick-studio: $name: reloaded, on screen" "$log")
        if ((n % 2)); then source=$b; else source=$a; fi
        if [ "$how" = in-place ]; then
            cp "$source" "$file"
        else
            cp "$source" "$file.new"
            mv "$file.new" "$file"
        fi
        for ((i = 0; i < 300; i++)); do
            [ "$(grep -c "^emberwick-studio: $name: reloaded, on screen" "$log")" -gt "$lines" ] && break
            sleep 0.02
        done
        sleep 0.1
    done
    grep "^emberwick-studio: $name: reloaded, on screen" "$log" | tail -n "$count" | sed 's/.*on screen \([0-9]*\) ms.*/\1/'
}

summary() {  # label, latencies on stdin
    sort -n | awk -v label="$1" '{ v[NR] = $1 } END {
        if (NR == 0) { printf "%-44s no reloads seen\n", label; exit }
        printf "%-44s median %4d ms   worst %4d ms   (%d saves)\n", label, v[int((NR + 1) / 2)], v[NR], NR }'
}

frame_ms() { grep -o "frame [0-9.]* ms" "$log" | tail -1; }

prepare_variants() {
    cp Data/Shaders/NormalMap.frag "$scratch/frag.a"
    { cat "$scratch/frag.a"; echo "// saved again"; } >"$scratch/frag.b"
    cp Data/Textures/02.png "$scratch/png.a"
    convert Data/Textures/02.png -negate "PNG32:$scratch/png.b"
    cp Data/Rocket/sync_camdist.track "$scratch/track.a"
    printf '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x48\x42\x00' >"$scratch/track.b"
}
prepare_variants

echo "emberwick-studio reload latency at $size ($(nproc) cores, software GL)"
for mode in paused playing; do
    if [ $mode = paused ]; then run_studio --paused; else run_studio --loop; fi
    for how in renamed in-place; do
        save_and_measure Data/Shaders/NormalMap.frag "$scratch/frag.a" "$scratch/frag.b" "$saves" $how |
            summary "$mode, fragment shader, $how"
        save_and_measure Data/Textures/02.png "$scratch/png.a" "$scratch/png.b" "$saves" $how |
            summary "$mode, picture, $how"
        save_and_measure Data/Rocket/sync_camdist.track "$scratch/track.a" "$scratch/track.b" "$saves" $how |
            summary "$mode, sync track, $how"
    done
    echo "  studio's last report: $(frame_ms)"
    if [ $mode = playing ]; then
        rss() { awk '/VmRSS/ { print $2 }' "/proc/$pid/status"; }
        memory="resident memory: $(rss) kB"
        for kind in frag png track; do
            case $kind in
                frag) f=Data/Shaders/NormalMap.frag ;;
                png) f=Data/Textures/02.png ;;
                track) f=Data/Rocket/sync_camdist.track ;;
            esac
            save_and_measure "$f" "$scratch/$kind.a" "$scratch/$kind.b" "$more" >/dev/null
            memory="$memory, $(rss) kB after $more more $kind"
        done
        echo "$memory"
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
done
