#!/usr/bin/env bash
# Fuzzes every reader of outside data. Installs what is missing, builds the
# libFuzzer harnesses of fuzz/ with clang in build-fuzz/ together with the Data
# tree (whose files seed them), then runs each harness for the given number of
# seconds, one after another. Exits non-zero when a harness finds a fault, and
# names the input that shows it (replay it with: build-fuzz/fuzz/fuzz_<name> <file>).
# Usage: scripts/fuzz.sh [seconds per harness, default 60] [harness names...]
#   harness names: track text_scan obj mtl picture_guard picture_decode (default: all built)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="$root/build-fuzz"
testdata="$root/../shared/testdata"

"$root/scripts/install-deps.sh"
mkdir -p "$build"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" \
  -DEMBERWICK_FUZZ=ON -DEMBERWICK_TESTS=OFF -DEMBERWICK_BENCH=OFF >"$build/fuzz-configure.log" 2>&1 ||
  { cat "$build/fuzz-configure.log"; exit 1; }
echo "Building the Data tree and the fuzz harnesses in $build"
cmake --build "$build" --target data fuzz_harnesses -j"$(nproc)" >"$build/fuzz-build.log" 2>&1 ||
  { tail -n 60 "$build/fuzz-build.log"; exit 1; }

# ---- Seeds, made afresh each run from the Data tree, the shared test data
# (when present) and a few small files written here. -----------------------
seeds="$build/fuzz-seeds"
rm -rf "$seeds"
mkdir -p "$seeds"/{track,text_scan,obj,mtl,picture}
data="$build/Data"

# track: one byte for the number of extra rows (0 here, or 1 with a row), then the file.
n=0
add_track() { { printf '\0'; cat "$1"; } >"$seeds/track/file-$((n++))"; }
for f in "$data"/Rocket/*.track; do add_track "$f"; done
if [ -d "$testdata/tracks" ]; then
  while IFS= read -r -d '' f; do add_track "$f"; done < <(find "$testdata/tracks" -name '*.track' -print0)
fi
two_keys='\x02\0\0\0\0\0\0\0\0\0\0\0\x01\x0a\0\0\0\0\0\x80\x3f\0'            # (0, 0, linear) (10, 1)
printf "\0$two_keys" >"$seeds/track/linear"
printf "\x01\0\0\0\0\0\0\x16\x40$two_keys" >"$seeds/track/linear-row-5.5"
printf '\0\x02\0\0\0\0\0\0\x80\0\0\0\0\x01\0\0\0\0\0\0\x80\x3f\x02' >"$seeds/track/first-key-int-min"
printf '\0\x02\0\0\0\0\0\0\0\0\0\0\0\x03\xff\xff\xff\x7f\0\0\x80\xbf\x07' >"$seeds/track/last-key-int-max"
printf '\0\x02\0\0\0\x05\0\0\0\0\0\0\0\x01\x05\0\0\0\0\0\x80\x3f\0' >"$seeds/track/same-row"
printf '\0\x03\0\0\0\x0a\0\0\0\0\0\0\0\x01\x05\0\0\0\0\0\x80\x3f\x01\x01\0\0\0\0\0\0\x40\x02' >"$seeds/track/descending"
printf '\0\xff\xff\xff\xff' >"$seeds/track/negative-count"
printf '\0\xe8\x03\0\0\0\0\0\0\0\0\x80\x7f\x01\x04\0\0\0' >"$seeds/track/short-infinite"

# obj: the model text, then a NUL and the text of its first library, which the
# harness writes as m.mtl (so the model's "mtllib" line is rewritten to it).
# Big models are cut to their first 8 KiB, so that the library fits as well.
n=0
add_obj() {
  local obj="$1" out="$seeds/obj/model-$((n++))" library
  library="$(grep -a -m1 '^mtllib' "$obj" | tr -d '\r' | awk '{print $NF}' || true)"
  head -c 8192 "$obj" | sed 's/^mtllib.*/mtllib m.mtl/' >"$out"
  if [ -n "$library" ] && [ -f "$(dirname "$obj")/$library" ]; then
    { printf '\0'; head -c 8192 "$(dirname "$obj")/$library"; } >>"$out"
  fi
}
for f in "$data"/Models/*.obj; do add_obj "$f"; done
if [ -d "$testdata/obj-tinyobjloader" ]; then
  while IFS= read -r -d '' f; do add_obj "$f"; done < <(find "$testdata/obj-tinyobjloader" -name '*.obj' -print0)
fi
cat >"$seeds/obj/shapes" <<'OBJ'
mtllib m.mtl
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0.5 1.5 0
vt 0 0
vt 1 1
vn 0 0 1
usemtl a
f 1/1/1 2/2/1 3/1/1
f 1/1/1 2/2/1 3/1/1 4/2/1
f 1//1 2//1 3//1 4//1 5//1
f 1/1/1 2/2/1 3/1/1 4/2/1 5/1/1
g second
usemtl b
f 1 2
f 3
f 1/1/1 2/2/1 3/1/1
g default
usemtl missing
f 1/1/1 2/2/1 3/1/1 
f 0 -1 7
OBJ
printf '\0newmtl a\nKd 1 0 0\nnewmtl b\nmap_Kd b.png\n' >>"$seeds/obj/shapes"

# mtl: the libraries of the Data tree and the shared test data, and one with every statement.
n=0
for f in "$data"/Models/*.mtl; do cp "$f" "$seeds/mtl/library-$((n++))"; done
if [ -d "$testdata/obj-tinyobjloader" ]; then
  while IFS= read -r -d '' f; do cp "$f" "$seeds/mtl/library-$((n++))"; done < <(find "$testdata/obj-tinyobjloader" -name '*.mtl' -print0)
fi
cat >"$seeds/mtl/every-statement" <<'MTL'
# a comment
Kd 0.5 0.5 0.5
newmtl first
Ka 0.2 0.2 0.2
Kd 0.5
Ks 1 1 1
Ke 0.1 x 0.3
Ns 96.078431
d 0.5
Tr 0.25
Tf 0.3 0.6 0.9
illum 2
map_Ka ambient.png
map_Kd -s 1 1 1 diffuse.png
map_Ks specular.png
map_Ke emission.png
map_Ns shininess.png
map_d alpha.png
map_Bump bump.png
bump other bump.png
newmtl
newmtl first
Tf
MTL

# text_scan: one byte for the number of operation bytes, those bytes, then the text.
printf '\0v 1.5 -2e-3 +.5 1e 0x10 .e1 -0 2147483647 2147483648 -2147483648 -2147483649\r\n' >"$seeds/text_scan/numbers"
printf '\0f 1/2/3 4//6 7/8 -1 +2 00000000000000000000012 3.4028235e38 3.4028236e38 1e39 1e-45 7e-46 1.00000005960464477539\n' >"$seeds/text_scan/indices"
printf '\x03\x0a\x53\xe1Kd 0.5 word 0.25\tmap_Kd name.png 1/1/1 2//2 0.1e-5 123456789012345678901234 \x0b\x0c' >"$seeds/text_scan/mixed"
for f in "$data"/Models/Spikeball.obj "$data"/Models/Spikeball.mtl; do
  [ -f "$f" ] && { printf '\0'; head -c 2048 "$f"; } >"$seeds/text_scan/$(basename "$f")"
done

# pictures: the smaller pictures of the Data tree and the PNG suite, JPEG
# layouts ImageMagick writes, and small files announcing the largest picture.
n=0
while IFS= read -r -d '' f; do cp "$f" "$seeds/picture/picture-$((n++))"; done \
  < <(find "$data" -maxdepth 2 \( -name '*.png' -o -name '*.jpg' \) -size -128k -print0)
if [ -d "$testdata/pngsuite" ]; then
  while IFS= read -r -d '' f; do cp "$f" "$seeds/picture/picture-$((n++))"; done \
    < <(find "$testdata/pngsuite" -name '*.png' -print0)
fi
if command -v convert >/dev/null && [ -f "$data/Loading.jpg" ]; then
  convert "$data/Loading.jpg" -resize 37x21! -interlace Plane "$seeds/picture/progressive.jpg"
  convert "$data/Loading.jpg" -resize 19x33! -colorspace Gray -interlace Plane "$seeds/picture/progressive-grey.jpg"
  convert "$data/Loading.jpg" -resize 40x9! -sampling-factor 4:4:4 "$seeds/picture/full-chroma.jpg"
fi
# Files that announce a 16384 x 16384 grey picture and hold a few bytes: SOI,
# DQT, DC and AC tables of one one-bit code each, the frame (baseline, then
# progressive), scans with their data, EOI.
from_hex() { printf '%b' "$(tr -d ' ' <<<"$1" | sed 's/../\\x&/g')"; }
jpeg_tables="ffd8 ffdb0043 00 $(printf '01%.0s' $(seq 64)) ffc40014 0001 $(printf '00%.0s' $(seq 15)) 00 ffc40014 1001 $(printf '00%.0s' $(seq 15)) 00"
from_hex "$jpeg_tables ffc0000b 08 4000 4000 01 011100 ffda0008 01 0100 003f00 00000000 ffd9" >"$seeds/picture/huge-baseline.jpg"
from_hex "$jpeg_tables ffc2000b 08 4000 4000 01 011100 ffda0008 01 0100 000000 000000 ffda0008 01 0100 013f00 00 ffd9" \
  >"$seeds/picture/huge-progressive.jpg"
# The sampling layout whose blocks are fewest for its pixels (4x1, 1x4, 1x1:
# nine blocks for 32 x 32 pixels) at 16384 wide: every block paid, and a bit
# for every 8 x 8 pixels; a colour progressive picture with 191 AC scans of
# one component; a progressive picture whose components share one id.
crossed_frame() { echo "ffc${1}0011 08 0800 4000 03 014100 021400 031100"; }
{ from_hex "$jpeg_tables $(crossed_frame 0) ffda000c 03 0100 0200 0300 003f00"; head -c 36864 /dev/zero; from_hex ffd9; } \
  >"$seeds/picture/crossed-blocks-paid.jpg"
{ from_hex "$jpeg_tables $(crossed_frame 0) ffda000c 03 0100 0200 0300 003f00"; head -c 65536 /dev/zero; from_hex ffd9; } \
  >"$seeds/picture/crossed-pixels-paid.jpg"
{ from_hex "$jpeg_tables $(crossed_frame 2) ffda000c 03 0100 0200 0300 000000"; head -c 65536 /dev/zero;
  from_hex "ffda0008 01 0100 013f00 00 ffd9"; } >"$seeds/picture/crossed-pixels-paid-progressive.jpg"
ac_scan="ffda0008 01 0100 013f00 00"
from_hex "$jpeg_tables ffc20011 08 0040 0040 03 011100 021100 031100 ffda000c 03 0100 0200 0300 000000 $(printf '00%.0s' $(seq 24)) $(printf "$ac_scan %.0s" $(seq 191)) ffd9" \
  >"$seeds/picture/colour-191-ac-scans.jpg"
from_hex "$jpeg_tables ffc20011 08 0040 0040 03 012200 011100 011100 ffda000c 03 0100 0100 0100 000000 $(printf '00%.0s' $(seq 16)) $(printf "$ac_scan %.0s" $(seq 40)) ffd9" \
  >"$seeds/picture/one-id-progressive.jpg"

# ---- Runs --------------------------------------------------------------------
seed_dir() { case "$1" in picture_*) echo picture ;; *) echo "$1" ;; esac; }
# Each harness's own libFuzzer options, into the array `options` (one word
# each, so paths with spaces stay whole); they come after the common ones and
# so take their place.
set_options() {
  case "$1" in
    track) options=(-max_len=16384) ;;
    text_scan) options=(-max_len=4096 "-dict=$root/fuzz/obj.dict") ;;
    obj) options=(-max_len=16384 "-dict=$root/fuzz/obj.dict") ;;
    mtl) options=(-max_len=8192 "-dict=$root/fuzz/mtl.dict") ;;
    picture_guard) options=(-max_len=131072 "-dict=$root/fuzz/picture.dict") ;;
    # The decode harness bounds each input's memory and CPU time itself (see
    # picture_decode_fuzz.cpp); a picture at the largest side may take a few
    # seconds and over a GiB, so libFuzzer's own limits only catch a hang.
    picture_decode) options=(-max_len=131072 "-dict=$root/fuzz/picture.dict" -timeout=60 -rss_limit_mb=4096) ;;
    *) options=() ;;
  esac
}

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  harnesses=(track text_scan obj mtl picture_guard picture_decode)
fi
findings="$build/fuzz-findings"
logs="$build/fuzz-logs"
mkdir -p "$findings" "$logs"
# The files the readers open live in memory (/dev/shm) where there is such a
# folder: on disk every run waits for its writes.
scratch_parent=/dev/shm
[ -d "$scratch_parent" ] && [ -w "$scratch_parent" ] || scratch_parent="${TMPDIR:-/tmp}"
scratch="$(mktemp -d "$scratch_parent/emberwick-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export EMBERWICK_FUZZ_SCRATCH="$scratch"
export UBSAN_OPTIONS=print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1
# Quoted inside the options, so a path with spaces stays one value.
export LSAN_OPTIONS="suppressions='$root/fuzz/lsan.supp':print_suppressions=0"

failed=0
for h in "${harnesses[@]}"; do
  exe="$build/fuzz/fuzz_$h"
  if [ ! -x "$exe" ]; then
    echo "== $h: not built (the picture harnesses need the picture guard among the asset sources)"
    continue
  fi
  corpus="$build/fuzz-corpus/$h"
  mkdir -p "$corpus"
  log="$logs/$h.log"
  marker="$scratch/started-$h"
  touch "$marker"
  echo "== $h: $seconds s"
  set_options "$h"
  if "$exe" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/$h-" "${options[@]}" "$corpus" "$seeds/$(seed_dir "$h")" >"$log" 2>&1; then
    done_line="$(grep -a 'DONE' "$log" | tail -n 1 || true)"
    rate="$(grep -a 'stat::average_exec_per_sec' "$log" | awk '{print $2}' || true)"
    peak="$(grep -a 'stat::peak_rss_mb' "$log" | awk '{print $2}' || true)"
    echo "   ok: ${done_line#*DONE   } (${rate:-?} exec/s, peak rss ${peak:-?} MB)"
  else
    failed=1
    echo "   FAULT found by $h; log: $log"
    grep -a -E 'ERROR|runtime error|invariant broken|differs|SUMMARY' "$log" | head -n 5 | sed 's/^/   /'
    found=0
    while IFS= read -r -d '' f; do
      found=1
      echo "   input: $f   (replay: \"$exe\" \"$f\")"
    done < <(find "$findings" -newer "$marker" -type f -name "$h-*" -print0)
    [ "$found" = 1 ] || tail -n 20 "$log" | sed 's/^/   /'
  fi
done
rm -rf "$scratch"/emberwick-fuzz-* 2>/dev/null || true
exit $failed
