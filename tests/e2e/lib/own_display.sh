#!/usr/bin/env bash
# Runs the command "$@" (an end-to-end test) on an X server of its own: a
# 1280x720, 24-bit Xvfb that keeps its state when its last client leaves, as
# test.sh's. Each test then has the screen, its focus, keyboard and pointer to
# itself, and finds only its own windows, while other tests use other screens.
# Xvfb picks a free display number itself and names it on descriptor 3
# (-displayfd): servers started at the same moment never race for a number.
# Clients need the cookie of the authority file named by XAUTHORITY.
# Exits with the command's status; the server ends with it.
set -u

folder=$(mktemp -d "${TMPDIR:-/tmp}/emberwick-e2e-display.XXXXXX") || exit 1
server=
stop_server() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$folder"
}
trap stop_server EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# One entry for every display (family 0xffff, empty address and number) with
# a fresh MIT-MAGIC-COOKIE-1, as "xauth nlist" writes entries.
export XAUTHORITY=$folder/authority
: >"$XAUTHORITY"
echo "ffff 0000  0000  0012 $(printf MIT-MAGIC-COOKIE-1 | od -An -tx1 | tr -d ' \n') 0010 $(mcookie)" |
    xauth -q -f "$XAUTHORITY" nmerge - || { echo "FAIL: cannot write an X authority file" >&2; exit 1; }

Xvfb -displayfd 3 -screen 0 1280x720x24 -noreset -nolisten tcp -auth "$XAUTHORITY" \
    3>"$folder/display" >"$folder/server.log" 2>&1 &
server=$!
# Xvfb writes the number and a newline in one go once it accepts connections.
number=
for ((i = 0; i < 300; i++)); do
    number=$(grep -x '[0-9][0-9]*' "$folder/display" 2>/dev/null)
    [ -n "$number" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
done
[ -n "$number" ] || { echo "FAIL: no X server for the test: $(cat "$folder/server.log")" >&2; exit 1; }

export DISPLAY=:$number
"$@"
