# What a test of emberwick-capture starts with. Sourced with $build set (the
# build folder): sets $capture (the program's full path) and fail, and makes
# the scratch folder $work, removed when the test ends.
capture=$(cd "$build" && pwd)/capture/emberwick-capture
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
