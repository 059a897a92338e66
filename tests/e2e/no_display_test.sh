#!/usr/bin/env bash
# Without a display the player cannot show its setup dialog: it says so on
# standard error and ends with status 255, at once when DISPLAY is not set and
# within a few seconds when DISPLAY names a server that is not there.
set -u
exe=$1
source "$(dirname "$0")/lib/x11.bash"

expected="ERROR: Unable to show the setup dialog - is a display available?"
for display in "" ":9876"; do
    if [ -z "$display" ]; then
        output=$(timeout 10 env -u DISPLAY "$exe" 2>&1)
    else
        output=$(timeout 10 env DISPLAY="$display" "$exe" 2>&1)
    fi
    status=$?
    [ "$status" -ne 124 ] || fail "DISPLAY='$display': still running after 10 s"
    [ "$status" -eq 255 ] || fail "DISPLAY='$display': exit status $status, expected 255"
    grep -qxF "$expected" <<<"$output" || fail "DISPLAY='$display': printed '$output'"
done
echo "PASS"
