#!/usr/bin/env bash
# Makes the tests' Wine prefix once (a later run reuses it): 64-bit, no
# Mono or Gecko prompts (WINEDLLOVERRIDES), and no crash dialog, so a program
# that fails ends instead of waiting for someone to close a box.
set -eu
[ -f "$WINEPREFIX/system.reg" ] && [ -f "$WINEPREFIX/.emberwick-ready" ] && exit 0
export WINEARCH=win64
"$WINE64" wineboot --init >/dev/null 2>&1 || true
"$WINE64" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
# Wine writes the registry lazily: wait for its server to end.
wineserver=$(dirname "$WINE64")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
"$wineserver" -w || true
touch "$WINEPREFIX/.emberwick-ready"
echo "Wine prefix ready in $WINEPREFIX"
