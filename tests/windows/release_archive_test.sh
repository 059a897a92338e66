#!/usr/bin/env bash
# The Windows archive as a party's machine meets it: made by
# emberwick-release in the Linux build folder, one folder holding
# <name>.exe (a GUI program), exactly the DLLs it imports that Windows lacks,
# Data and the info text with Windows line ends (no capture, no choreography
# record); unpacked into a read-only folder and played under Wine: the
# dialog, the loading screen, the show, Escape ending it with status 0, and
# the folder unchanged.
set -u
windows=$1
linux=$2
source "$(dirname "$0")/../release/lib.bash"
source "$(dirname "$0")/lib/wine.bash"
show=$work/unpacked/demo
trap 'stop_player; cd /; umount "$show" 2>/dev/null; cleanup' EXIT

(cd "$linux" && ./emberwick-release --name demo --out "$work/dist") >"$work/report.txt" 2>&1 ||
    fail "emberwick-release failed: $(cat "$work/report.txt")"
archive=$work/dist/demo-windows-x64.zip
listing=$(bsdtar -tf "$archive") || fail "cannot list $archive"
outside=$(echo "$listing" | grep -v '^demo/' || true)
[ -z "$outside" ] || fail "entries outside demo/: $outside"
programs=$(echo "$listing" | grep -iE '\.(exe|dll)$' | sort | tr '\n' ' ')
expected="demo/demo.exe demo/glew32.dll demo/libSDL-1-2-0.dll demo/libjpeg-62.dll demo/libmpg123-0.dll demo/libpng16-16.dll demo/zlib1.dll "
[ "$programs" = "$expected" ] || fail "the programs and DLLs are: $programs"
for entry in demo/demo.txt demo/Data/Sound/Skyloom.mp3 demo/Data/Models/Spikeball.obj; do
    echo "$listing" | grep -qx "$entry" || fail "the archive has no $entry"
done
echo "$listing" | grep -q choreography && fail "the archive carries the choreography record"

mkdir -p "$work/unpacked"
bsdtar -C "$work/unpacked" -xf "$archive" || fail "the archive does not unpack"
grep -q $'Run demo.exe from this folder.*\r$' "$show/demo.txt" || fail "the info text has no Windows line ends or start"
mount_read_only "$show"
before=$(folder_state "$show")
cd "$show" || fail "cannot enter $show"
unset PULSE_SERVER
on_wine ./demo.exe >"$work/player.txt" 2>&1 &
player=$!
dialog=$(wait_for_window "$kCaption" 60) || fail "the setup dialog did not appear"
sleep 2
start_windowed "$dialog"
# Wine has no sound device here: its box comes once the loading has ended.
boxes=0
answer_box 180
window=$(wait_for_window "$kCaption" 10 "$dialog") || fail "no show window appeared ($(cat "$work/player.txt"))"
end_show_with_escape "$window"
player=
echo "message boxes answered: $boxes"
[ -n "$ended" ] || fail "Escape did not end the show ($(cat "$work/player.txt"))"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after Escape, expected 0"
[ "$before" = "$(folder_state "$show")" ] || fail "the player changed its folder"
echo PASS
