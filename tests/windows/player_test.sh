#!/usr/bin/env bash
# emberwick.exe under Wine, as a viewer meets it: the setup dialog answered
# from the keyboard ("Fullscreen" and "Multisampling" unticked, as this
# server has no 8-sample visuals), the message box of a broken picture
# answered (and those of the missing sound device: Wine has none here), the
# loading screen, the show in its window, and Escape ending it with status 0,
# having written nothing into its folder.
set -u
windows=$1
linux=$2
source "$(dirname "$0")/lib/wine.bash"

windows_copy "$work/windows"
# A layer picture cut short.
head -c 300 "$windows/Data/Textures/UL02.png" >"$work/windows/Data/Textures/UL02.png"
cd "$work/windows" || fail "no copy of the Windows folder"
before=$(find . -printf '%p %s %T@\n' | sort)
# The audio device as on a machine without sound: no sound server named.
unset PULSE_SERVER
on_wine ./emberwick.exe >"$work/player.txt" 2>&1 &
player=$!

dialog=$(wait_for_window "$kCaption" 60) || fail "the setup dialog did not appear"
sleep 2
import -window root "$windows/windows-setup-dialog.png" 2>/dev/null || echo "note: no screenshot taken"
start_windowed "$dialog"

# Escape is not pressed before the boxes of start-up are answered: a box
# takes the keyboard when it comes, and Escape would answer it.
box_pictures=$windows
boxes=0
answer_box 180 || fail "no message box came ($(cat "$work/player.txt"))"
grep -q "DevIL failed to load: UL02.png" "$work/player.txt" ||
    fail "the first box was not the broken picture's: $(cat "$work/player.txt")"
# Without a sound device the music's box comes once the loading has ended.
answer_box 120
show=$(wait_for_window "$kCaption" 5 "$dialog") || fail "no show window appeared"
end_show_with_escape "$show"
echo "message boxes answered: $boxes"
echo "the player wrote: $(cat "$work/player.txt")"
[ -n "$ended" ] || fail "Escape did not end the show ($(cat "$work/player.txt"))"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after Escape, expected 0"
# The player writes nothing beside itself (no stdout.txt, no stderr.txt, nothing in Data).
after=$(find . -printf '%p %s %T@\n' | sort)
[ "$before" = "$after" ] || fail "the player changed its folder: $(diff <(echo "$before") <(echo "$after"))"
echo PASS
