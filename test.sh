#!/usr/bin/env bash
# Installs what is missing, builds the player, then runs every test twice:
# once built with AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/)
# and once as shipped (build/); last, each fuzz harness runs for 20 s
# (build-fuzz/). GL tests run on a virtual X server started here, each
# end-to-end test on one of its own. The Windows programs are cross-built
# (build-windows/) and tested under Wine after the plain run. In between, the
# tests of the start-up's threads run once more built with ThreadSanitizer
# (build-tsan/). Exits non-zero when any test fails.
set -uo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
cd "$root"

"$root/scripts/build.sh" "$root/build" || exit 1
"$root/scripts/build.sh" "$root/build-sanitize" -DEMBERWICK_SANITIZE=ON -DEMBERWICK_BENCH=OFF || exit 1

# Software GL on the virtual screen.
export LIBGL_ALWAYS_SOFTWARE=1
# Sound goes to a real sound server of the run's own: a private PulseAudio
# with a null sink (PULSE_SERVER names it; tests record its monitor), which
# the Windows programs under Wine reach too.
source "$root/tests/e2e/lib/pulse.bash"
sound_dir=$(mktemp -d /tmp/emberwick-test-pulse.XXXXXX)
start_private_pulse "$sound_dir" || exit 1
trap 'stop_private_pulse; rm -rf "$sound_dir"' EXIT
# llvmpipe draws on the calling thread: with no rasteriser threads to stop,
# LeakSanitizer's exit-time scan is steady, and tests draw small pictures anyway.
export LP_NUM_THREADS=0
# No shader disk cache: its writer thread, still busy at exit, made
# LeakSanitizer's exit-time scan crash.
export MESA_SHADER_CACHE_DISABLE=true
# intercept_tls_get_addr=0: the runtime's guess at where a dynamically loaded
# library's thread-local block starts is wrong under this glibc; once the GL
# driver was unloaded, LeakSanitizer's exit-time scan read such a guessed
# address and crashed ("Tracer caught signal 11"), failing a run that had
# worked. Without it the scan no longer walks those blocks.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# -noreset: a server that resets whenever its last client leaves would drop
# connections that tests open while a short-lived client is leaving.
xvfb=(xvfb-run -a -s "-screen 0 1280x720x24 -noreset")

# A test per core at a time (-j): the end-to-end tests, one after another,
# each on an X server of its own, beside the other tests; those that open
# windows on this server take it in turn (see tests/CMakeLists.txt).
echo "== tests, sanitizer build =="
"${xvfb[@]}" ctest --test-dir "$root/build-sanitize" --output-on-failure --timeout 600 -j"$(nproc)"
sanitized=$?

echo "== tests =="
"${xvfb[@]}" ctest --test-dir "$root/build" --output-on-failure --timeout 600 -j"$(nproc)"
plain=$?

# The Windows programs, cross-built with MinGW-w64 (their libraries from
# Debian's sources, kept in build-windows/deps for the next run), and their
# tests under Wine on the virtual X server: the Windows platform layer, the
# capture's frames against the Linux capture's, the player end to end; then
# the release archives, which need both players (tests/release/): each played
# from a read-only folder, and every rule check made to fail.
echo "== Windows build, tests under Wine =="
"$root/scripts/build-windows.sh" "$root/build-windows" "$root/build" &&
  "${xvfb[@]}" ctest --test-dir "$root/build-windows" --output-on-failure --timeout 900
windows=$?

# The tests that run the start-up's helper threads (decoding ahead of the
# loading screen, the soundtrack decoded ahead and for a reload), built with
# ThreadSanitizer, and the watcher's thread with the studio reading its changes.
# Only these targets are built there, each from the sources that hold these
# tests (tests/CMakeLists.txt lists them); their tests need the build's shaders.
echo "== start-up threads, ThreadSanitizer build =="
tsan="$root/build-tsan"
cmake -S "$root" -B "$tsan" -DEMBERWICK_TSAN=ON -DEMBERWICK_BENCH=OFF >/dev/null &&
  cmake --build "$tsan" -j"$(nproc)" --target unit_tests gl_tests platform_tests &&
  rm -rf "$tsan/Data" && mkdir -p "$tsan/Data" && cp -r "$root/build/Data/Shaders" "$tsan/Data/" &&
  TSAN_OPTIONS="halt_on_error=1" "${xvfb[@]}" ctest --test-dir "$tsan" --output-on-failure --timeout 600 \
    -R 'AssetPreloader|LoadingScreen|TextureStore|AudioTest.AFileDecodedAhead|AudioTest.AReloadsFileIsDecodedOnAThread|WatcherFixture|LiveReloadFixture'
threaded=$?

# A short run of every fuzz harness, so that a reader that breaks on input the
# fuzzers already know fails here (scripts/fuzz.sh N runs them longer).
echo "== fuzzing, 20 s per harness =="
"$root/scripts/fuzz.sh" 20
fuzzed=$?

[ $sanitized -eq 0 ] || echo "The sanitizer build had failing tests (see above)."
[ $threaded -eq 0 ] || echo "The ThreadSanitizer build had failing tests (see above)."
[ $windows -eq 0 ] || echo "The Windows build or its tests under Wine failed (see above)."
[ $fuzzed -eq 0 ] || echo "A fuzz harness found a failing input (see above)."
[ $sanitized -eq 0 ] && [ $plain -eq 0 ] && [ $windows -eq 0 ] && [ $threaded -eq 0 ] && [ $fuzzed -eq 0 ]
