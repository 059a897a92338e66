#!/usr/bin/env bash
# Picture minus sound, as a viewer meets it: the show plays to a PulseAudio
# sound server of this script's own (a null sink, a private socket) on a
# virtual screen of its own, while av_watch records the sink's monitor and
# watches the screen, and prints, for each of the show's flashes (one every
# bar of its 2D part), when the picture showed it minus when its moment of the
# music was heard: the median and p10-p90.
#
# Runs the Linux player (build/emberwick) and, when the Windows build is there
# and wine64 is installed, the Windows player under Wine (whose winepulse
# driver plays to the same sound server).
# Usage: bench/av_sync.sh [linux|windows|both] [flashes] [linux-build] [windows-build]
# (av_watch comes from build/ of this tree: cmake --build build --target av_watch)
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
which=${1:-both}
flashes=${2:-36}
linux=$(cd "${3:-$root/build}" && pwd)
windows=${4:-$root/build-windows}
# The 2D part's flashes: every bar (4 beats of 0.48 s) from beat 64 (the
# one at beat 60 comes with the part's first background).
first=30.72
period=1.92
# The screen: small enough for software GL to draw a frame in a few ms.
size=${AV_SCREEN:-480x270}

if [ -z "${AV_SYNC_SCREEN:-}" ]; then
  export AV_SYNC_SCREEN=1
  exec xvfb-run -a -s "-screen 0 ${size}x24 -noreset" "$0" "$which" "$flashes" "$linux" "$windows"
fi

source "$root/tests/e2e/lib/pulse.bash"
source "$root/tests/e2e/lib/x11.bash"
export LIBGL_ALWAYS_SOFTWARE=1
work=$(mktemp -d /tmp/emberwick-av-sync.XXXXXX)
player=""
cleanup() {
  [ -n "$player" ] && kill "$player" 2>/dev/null
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  stop_private_pulse
  [ -n "${AV_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
start_private_pulse "$work/pulse" || exit 1
seconds=$(awk -v f="$first" -v p="$period" -v n="$flashes" 'BEGIN { printf "%.0f", f + p * n + 8 }')

# Plays the show with the player command "$@" from the current folder and
# measures it; the player's dialog is answered as a viewer would (windowed,
# without multisampling).
measure() {
  local name=$1
  shift
  "$@" >"$work/$name.log" 2>&1 &
  player=$!
  local dialog
  dialog=$(wait_for_window "$kCaption" 60) || { echo "$name: no setup dialog"; return 1; }
  sleep 1
  start_windowed "$dialog"
  "$root/build/bench/av_watch" "$linux/Data/Sound/Skyloom.mp3" "$seconds" "$first" "$period" "$flashes" \
    >"$work/$name.txt" || { echo "$name: no measurement"; cat "$work/$name.txt" "$work/$name.log"; import -window root "$work/$name.png" 2>/dev/null; }
  kill "$player" 2>/dev/null
  wait "$player" 2>/dev/null
  player=""
  echo "== $name"
  cat "$work/$name.txt"
}

if [ "$which" != windows ]; then
  (cd "$linux" && measure linux ./emberwick)
fi
if [ "$which" != linux ]; then
  if [ -f "$windows/emberwick.exe" ] && command -v wine64 >/dev/null || [ -x /usr/lib/wine/wine64 ]; then
    export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
    wine=/usr/lib/wine/wine64
    [ -x "$wine" ] || wine=$(command -v wine64)
    "$wine" wineboot -i >/dev/null 2>&1
    mkdir -p "$work/windows" && cp "$windows"/*.exe "$windows"/*.dll "$work/windows/" && cp -r "$windows/Data" "$work/windows/"
    (cd "$work/windows" && measure windows "$wine" ./emberwick.exe)
  else
    echo "== windows: no Windows build in $windows or no wine64"
  fi
fi
