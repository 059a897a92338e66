#!/usr/bin/env bash
# Escape in the setup dialog does nothing; "Quit" ends the program with
# status 255 before any window of the show opens.
set -u
exe=$1
build=$2
source "$(dirname "$0")/lib/x11.bash"

"$exe" &
player=$!

dialog=$(wait_for_window "$kCaption" 20) || fail "the setup dialog did not appear"
focus "$dialog"
xdotool key Escape
sleep 1
kill -0 "$player" 2>/dev/null || fail "Escape ended the program"
[ -n "$(windows_named "$kCaption" | grep -x "$dialog")" ] || fail "Escape closed the dialog"

focus "$dialog"
xdotool key Tab space  # from "Start" to "Quit", and press it
for ((i = 0; i < 100; i++)); do
    other=$(windows_named "$kCaption" | grep -vx "$dialog" || true)
    [ -z "$other" ] || fail "a window of the show opened after Quit"
    kill -0 "$player" 2>/dev/null || break
    sleep 0.1
done
wait_for_exit "$player" 10 || fail "Quit did not end the program"
player=
[ "$exit_status" -eq 255 ] || fail "exit status $exit_status after Quit, expected 255"
echo "PASS"
