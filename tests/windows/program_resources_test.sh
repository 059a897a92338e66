#!/usr/bin/env bash
# What Windows reads from the programs themselves before they run: each of
# emberwick.exe and emberwick-capture.exe carries its manifest (common
# controls 6, asInvoker, DPI awareness per monitor, the Windows versions it
# is written for) and exports the two variables that ask a hybrid laptop's
# drivers for the discrete GPU.
set -u
windows=$1
source "$(dirname "$0")/../e2e/lib/x11.bash"
objdump=x86_64-w64-mingw32-objdump
command -v "$objdump" >/dev/null || fail "no $objdump"

for program in emberwick.exe emberwick-capture.exe; do
    exe="$windows/$program"
    [ -f "$exe" ] || fail "no $exe"
    # The manifest is stored as its UTF-8 text in the resources.
    manifest=$(strings -n 8 "$exe")
    for entry in \
        'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
        'requestedExecutionLevel level="asInvoker"' \
        '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>' \
        '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>' \
        '<supportedOS Id="{e2011457-1546-43c5-a5fe-008deee3d3f0}"/>' \
        '<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>' \
        '<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>' \
        '<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>' \
        '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>'; do
        grep -qF "$entry" <<<"$manifest" || fail "$program: the manifest lacks $entry"
    done
    exports=$("$objdump" -p "$exe" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')
    for name in NvOptimusEnablement AmdPowerXpressRequestHighPerformance; do
        grep -qw "$name" <<<"$exports" || fail "$program does not export $name"
    done
    echo "$program: manifest and exports present"
done
echo PASS
