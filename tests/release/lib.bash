# What a test of the release archives starts with. Sourced with $linux (the
# Linux build folder, which holds emberwick-release and Data) set, after the
# Windows build has put its player into the Linux build's release kit.
# Runs the whole test in a private mount namespace (root only), so that the
# read-only and hidden files it mounts vanish with it.
if [ -z "${EMBERWICK_RELEASE_NAMESPACE:-}" ]; then
    exec unshare --mount --propagation private env EMBERWICK_RELEASE_NAMESPACE=1 bash "$0" "$@"
fi
linux=$(cd "$linux" && pwd)
windows=$(cd "$windows" && pwd)
[ -x "$linux/emberwick-release" ] || { echo "FAIL: no emberwick-release in $linux" >&2; exit 1; }

# Mounts folder $1 over itself read-only, as a CD or a write-protected stick.
mount_read_only() {
    mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" || fail "cannot mount $1 read-only"
    touch "$1/.written" 2>/dev/null && fail "$1 is still writable"
    return 0
}

# A listing of a folder that changes when anything in it is written.
folder_state() { (cd "$1" && find . -printf '%p %s %T@\n' | sort); }
