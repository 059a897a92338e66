#!/usr/bin/env bash
# The Windows capture under Wine against the Linux capture: the same range of
# the show at the same size, rendered as frames by each in turn (alternating,
# so a change of the machine's load reaches both), ROUNDS times. Prints each
# run's seconds per frame, the medians and their ratio (Windows / Linux), and
# the size of the Windows folder a party's machine gets (programs, DLLs, Data).
# Run on a virtual X server, after ./test.sh or scripts/build-windows.sh:
#   xvfb-run -a -s "-screen 0 1280x720x24 -noreset" env LIBGL_ALWAYS_SOFTWARE=1 bench/windows_capture_bench.sh [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds=${1:-3}
windows="$root/build-windows" linux="$root/build"
from=16 to=20 fps=15 size=640x360
frames=$(( (to - from) * fps ))
export WINEPREFIX="$windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine64=/usr/lib/wine/wine64
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() { local start=$EPOCHREALTIME; "$@" >/dev/null 2>&1; echo "$EPOCHREALTIME - $start" | bc -l; }
median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

for ((round = 1; round <= rounds; round++)); do
    rm -rf "$work"/l "$work"/w
    l=$(cd "$linux" && seconds ./capture/emberwick-capture --from $from --to $to --fps $fps --size $size --frames "$work/l")
    w=$(cd "$windows" && seconds "$wine64" ./emberwick-capture.exe --from $from --to $to --fps $fps --size $size \
        --frames "$work/w")
    printf 'round %d: Linux %.3f s/frame, Windows under Wine %.3f s/frame\n' "$round" "$(echo "$l / $frames" | bc -l)" \
        "$(echo "$w / $frames" | bc -l)"
    echo "$l" >>"$work/linux"
    echo "$w" >>"$work/windows"
done
lm=$(median <"$work/linux") wm=$(median <"$work/windows")
printf '%d frames of %s from %d s to %d s, medians (start-up included): Linux %.3f s/frame, Windows %.3f s/frame, ratio %.2f\n' \
    "$frames" "$size" "$from" "$to" "$(echo "$lm / $frames" | bc -l)" "$(echo "$wm / $frames" | bc -l)" "$(echo "$wm / $lm" | bc -l)"
shipped=("$windows/emberwick.exe" "$windows/emberwick-capture.exe" "$windows"/*.dll)
echo "Windows folder: $(du -cb "${shipped[@]}" "$windows/Data" | tail -1 | cut -f1) bytes in all," \
     "$(du -cb "${shipped[@]}" | tail -1 | cut -f1) of programs and DLLs"
