#!/usr/bin/env bash
# emberwick-capture when things go wrong: a full file system, an encoder that
# stops early and SIGINT/SIGTERM mid-run end it with a message and a status of
# their own, no picture or video under the asked name, and no X server of its
# own left running. Its X server takes no stranger's connection. Video names
# that look like options or protocols are file names. Outputs of an earlier
# run are replaced only with --overwrite.
set -u
build=$2
source "$(dirname "$0")/lib/capture.bash"
# The capture's X authority files go here, which names its Xvfb in the
# process list.
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR" "$work/run" "$work/bin"
ln -s "$(cd "$build" && pwd)/Data" "$work/run/Data"
cd "$work/run" || fail "no run folder"
size=160x90

# The capture's own X server is gone and its authority file removed.
no_server_left() {
    pgrep -f "Xvfb.*$TMPDIR" >/dev/null && fail "$1: its Xvfb is still running"
    [ -z "$(ls -A "$TMPDIR")" ] || fail "$1: left $(ls -A "$TMPDIR") behind"
}

# Nothing under the name `$2`, nor a temporary file beside it.
nothing_under() {
    local folder name
    folder=$(dirname -- "$2")
    name=$(basename -- "$2")
    [ -e "$2" ] && fail "$1: left $2"
    ls -A "$folder" | grep -qF -- ".$name." && fail "$1: left a temporary file beside $2 ($(ls -A "$folder"))"
    return 0
}

# A failed capture: a status other than 0 and SIGPIPE's, a message naming the file.
failed_with_message() {
    local what=$1 status=$2 file=$3
    [ "$status" -ne 0 ] && [ "$status" -ne 141 ] || fail "$what: status $status"
    grep -qF -- "cannot write $file" "$work/err.txt" || fail "$what: no message naming $file ($(cat "$work/err.txt"))"
}

# A full file system (a file size limit, SIGXFSZ ignored so writes fail with
# EFBIG), without a display: pictures at a size whose PNG is over the limit,
# and a video that grows past it (soon with the soundtrack's sound, later
# with bigger pictures alone).
long_video="--from 20 --to 40 --fps 5 --size $size"
[ -f Data/Sound/Skyloom.mp3 ] || long_video="--from 20 --to 32 --fps 10 --size 640x360"
while IFS='|' read -r what file arguments; do
    (
        ulimit -f 64
        trap '' XFSZ
        env -u DISPLAY "$capture" $arguments >/dev/null 2>"$work/err.txt"
    )
    failed_with_message "full disk, $what" $? "$file"
    nothing_under "full disk, $what" "$file"
    no_server_left "full disk, $what"
done <<EOF
still|full.png|--time 20 --out full.png
frames|full_frames/frame_000000.png|--from 20 --to 21 --fps 5 --frames full_frames
video|full.mp4|$long_video --video full.mp4
EOF
[ -z "$(ls -A full_frames)" ] || fail "full disk, frames: left $(ls full_frames)"

# An encoder that stops early: it makes a partial file, reads a little and
# gives up. The capture's output is piped: a server left holding it would
# keep the reader waiting.
cat >"$work/bin/ffmpeg" <<'EOF'
#!/bin/sh
for argument; do last=$argument; done
echo partial >"${last#file:}"
head -c 1000 >/dev/null
echo "the encoder gave up" >&2
exit 3
EOF
chmod +x "$work/bin/ffmpeg"
PATH=$work/bin:$PATH timeout 120 env -u DISPLAY "$capture" --from 20 --to 24 --fps 30 --video early.mp4 \
    --frames early_frames --size $size 2>"$work/err.txt" | cat >/dev/null
status=${PIPESTATUS[0]}
[ "$status" -ne 124 ] || fail "encoder stops early: the capture or its reader hung"
failed_with_message "encoder stops early" "$status" early.mp4
grep -q "exit status 3" "$work/err.txt" || fail "encoder stops early: the encoder's status is not told"
nothing_under "encoder stops early" early.mp4
[ -z "$(ls -A early_frames)" ] || fail "encoder stops early: frames of the failed run left"
no_server_left "encoder stops early"

# The display number of the X server with pid $1: the socket it listens on.
display_of() {
    local inode
    for inode in $(ls -l "/proc/$1/fd" 2>/dev/null | sed -n 's/.*socket:\[\([0-9]*\)\]$/\1/p'); do
        awk -v inode="$inode" '$7 == inode && $8 ~ /^\/tmp\/\.X11-unix\/X[0-9]+$/ { sub(/.*X/, "", $8); print $8; exit }' \
            /proc/net/unix
    done | head -n 1
}

# SIGTERM and SIGINT in the middle of a 300-frame run: it ends within seconds
# with the signal's status, the partial video and frames removed.
for signal in TERM INT; do
    rm -f "$work/err.txt"
    env -u DISPLAY "$capture" --from 0 --to 10 --fps 30 --video signal.mp4 --frames signal_frames --size $size \
        2>"$work/err.txt" &
    pid=$!
    for _ in $(seq 300); do
        grep -q "frames" "$work/err.txt" 2>/dev/null && break
        sleep 0.1
    done
    grep -q "frames" "$work/err.txt" || fail "SIG$signal: the capture did not start rendering"
    if [ $signal = TERM ]; then
        # Only the capture's own connection is accepted.
        server=$(pgrep -f "Xvfb.*$TMPDIR")
        number=$(display_of "$server")
        [ -n "$number" ] || fail "no display number for the capture's Xvfb ($server)"
        XAUTHORITY=/dev/null xdpyinfo -display ":$number" >/dev/null 2>&1 &&
            fail "a client without the capture's cookie connected to its display"
        XAUTHORITY=$(ls "$TMPDIR"/*) xdpyinfo -display ":$number" >/dev/null 2>&1 ||
            fail "a client with the capture's cookie could not connect"
    fi
    kill -$signal $pid
    for _ in $(seq 100); do
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    kill -0 $pid 2>/dev/null && fail "SIG$signal: the capture still runs 10 s later"
    wait $pid
    status=$?
    [ $status -eq $((128 + $(kill -l $signal))) ] || fail "SIG$signal: status $status"
    nothing_under "SIG$signal" signal.mp4
    [ -z "$(ls -A signal_frames)" ] || fail "SIG$signal: frames of the ended run left"
    no_server_left "SIG$signal"
done

# A video name that ffmpeg would read as an option and a protocol.
"$capture" --from 20 --to 21 --fps 10 --video -take:1.mp4 --size $size >/dev/null 2>"$work/err.txt" ||
    fail "video named -take:1.mp4: $(cat "$work/err.txt")"
frames=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 \
    file:-take:1.mp4)
[ "$frames" = 10 ] || fail "video named -take:1.mp4 has $frames frames, expected 10"

# An existing output stops the capture and is kept; with --overwrite it is replaced.
while IFS='|' read -r what file arguments; do
    echo "an earlier run" >"$work/earlier"
    cp "$work/earlier" "$file"
    "$capture" $arguments --size $size >/dev/null 2>"$work/err.txt"
    status=$?
    [ $status -eq 1 ] || fail "existing $what: status $status"
    grep -qF "$file already exists" "$work/err.txt" || fail "existing $what: no message ($(cat "$work/err.txt"))"
    cmp -s "$work/earlier" "$file" || fail "existing $what: overwritten without --overwrite"
    "$capture" $arguments --size $size --overwrite >/dev/null 2>"$work/err.txt" ||
        fail "existing $what with --overwrite: $(cat "$work/err.txt")"
    cmp -s "$work/earlier" "$file" && fail "existing $what: not replaced with --overwrite"
done <<EOF
still|old.png|--time 20 --out old.png
video|old.mp4|--from 20 --to 20.5 --fps 10 --video old.mp4
EOF
file old.png | grep -q "PNG image data" || fail "the replaced still is no PNG"
[ -z "$(ls -A . | grep '^\.old\.')" ] || fail "temporary files left beside the replaced outputs"

# A frames folder holding a longer earlier run: refused, then replaced whole.
"$capture" --from 20 --to 21 --fps 10 --frames frames --size $size >/dev/null 2>"$work/err.txt" ||
    fail "the 10-frame run failed: $(cat "$work/err.txt")"
echo "the maker's notes" >frames/notes.txt
"$capture" --from 20 --to 20.5 --fps 10 --frames frames --size $size >/dev/null 2>"$work/err.txt"
[ $? -eq 1 ] || fail "a folder with earlier frames was written into"
grep -q "frames holds frames of an earlier run" "$work/err.txt" || fail "no message for the earlier frames"
[ "$(ls frames | grep -c '^frame_')" -eq 10 ] || fail "the refused run changed the earlier frames"
"$capture" --from 20 --to 20.5 --fps 10 --frames frames --size $size --overwrite >/dev/null 2>&1 ||
    fail "the 5-frame run with --overwrite failed"
[ "$(ls frames | grep '^frame_' | tr '\n' ' ')" = \
    "frame_000000.png frame_000001.png frame_000002.png frame_000003.png frame_000004.png " ] ||
    fail "the folder mixes two runs: $(ls frames)"
[ -f frames/notes.txt ] || fail "--overwrite removed a file that is not a frame"
echo PASS
