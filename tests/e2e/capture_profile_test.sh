#!/usr/bin/env bash
# emberwick-capture --profile: one CSV row per frame whose passes and other make
# up the frame's time, a PNG plot beside it, existing files kept without
# --overwrite, a GL without timer queries still profiled (without times), and
# nothing left behind by SIGTERM.
set -u
build=$2
source "$(dirname "$0")/lib/capture.bash"
cd "$build" || fail "no build folder"

profile() { "$capture" --profile "$@" --from 20 --to 21 --size 160x90 2>"$work/err.txt"; }
header="frame,time,scene,glow,crossfade,layers,particles,hud,other,frame_total"

profile "$work/cost.csv" || fail "profile failed: $(cat "$work/err.txt")"
[ "$(head -1 "$work/cost.csv")" = "$header" ] || fail "header: $(head -1 "$work/cost.csv")"
[ "$(tail -n +2 "$work/cost.csv" | wc -l)" -eq 60 ] || fail "expected 60 rows, got $(tail -n +2 "$work/cost.csv" | wc -l)"
# Every frame timed, its passes and other within 5% of its whole time; the
# cross-fade stretch runs the scene, the glow and the cross-fade.
awk -F, 'NR > 1 {
    sum = 0; for (i = 3; i < NF; i++) sum += $i
    if ($NF <= 0 || sum < 0.95 * $NF || sum > 1.05 * $NF || $3 <= 0 || $4 <= 0 || $5 <= 0) { print "row " NR ": " $0; bad = 1 }
} END { exit bad }' "$work/cost.csv" || fail "rows whose passes do not make the frame"
[ "$(head -c 8 "$work/cost.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no PNG beside the CSV"
grep -q "10 worst frames" "$work/err.txt" || fail "the worst frames are not named: $(cat "$work/err.txt")"

# Existing files stop a second run unless --overwrite; the plot alone does too.
cp "$work/cost.csv" "$work/first.csv"
profile "$work/cost.csv" && fail "an existing profile was replaced without --overwrite"
grep -q "already exists" "$work/err.txt" || fail "no message for the existing profile: $(cat "$work/err.txt")"
cmp -s "$work/cost.csv" "$work/first.csv" || fail "the refused run changed the CSV"
rm "$work/cost.csv"
profile "$work/cost.csv" && fail "an existing plot was replaced without --overwrite"
grep -q "cost.png already exists" "$work/err.txt" || fail "no message for the existing plot: $(cat "$work/err.txt")"
profile "$work/cost.csv" --overwrite || fail "--overwrite did not replace the profile: $(cat "$work/err.txt")"
[ -f "$work/cost.csv" ] || fail "no CSV after --overwrite"

# A GL without timer queries: said so, and the frames are listed without times.
MESA_EXTENSION_OVERRIDE="-GL_ARB_timer_query -GL_EXT_timer_query" profile "$work/untimed.csv" ||
    fail "profile without timer queries failed: $(cat "$work/err.txt")"
grep -q "pass times unavailable" "$work/err.txt" || fail "the missing timer queries are not reported"
[ "$(tail -n +2 "$work/untimed.csv" | wc -l)" -eq 60 ] || fail "untimed profile: not 60 rows"
tail -n +2 "$work/untimed.csv" | grep -qv ',,,,,,,,$' && fail "untimed rows carry times"
[ -f "$work/untimed.png" ] || fail "no plot without timer queries"

# SIGTERM during the whole show's profile: ended by the signal, no files.
"$capture" --profile "$work/show.csv" --size 160x90 2>/dev/null &
pid=$!
sleep 3
kill -TERM $pid
wait $pid
status=$?
[ $status -eq 143 ] || fail "SIGTERM: status $status"
[ -e "$work/show.csv" ] || [ -e "$work/show.png" ] && fail "SIGTERM left a profile behind"
[ -z "$(ls -A "$work" | grep '^\.')" ] || fail "SIGTERM left temporary files: $(ls -A "$work")"
echo PASS
