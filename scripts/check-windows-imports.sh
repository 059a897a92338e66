#!/usr/bin/env bash
# Checks that every DLL that the executables and DLLs of a Windows folder
# import is either in that folder or a part of Windows, so that a missing DLL
# is named when building, not on the party's machine. Prints each file's
# imports; exits 1 naming every import that would be missing.
# Usage: scripts/check-windows-imports.sh FOLDER
set -uo pipefail
folder=$1
# DLLs every Windows 10 and 11 installation has (the release command reads
# the same list).
system_dlls=$(grep -v -e '^#' -e '^$' -e '\*' "$(dirname "$0")/../release/windows_system_dlls.txt" | sed 's/\.[a-z]*$//')
missing=0
shopt -s nullglob nocaseglob
for file in "$folder"/*.exe "$folder"/*.dll; do
    imports=$(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p' | sort -u)
    echo "$(basename "$file"): $(echo $imports)"
    for dll in $imports; do
        name=$(echo "${dll%.*}" | tr 'A-Z' 'a-z')
        [[ " $(echo $system_dlls) " == *" $name "* ]] && continue
        [[ "$name" == api-ms-win-* ]] && continue
        if [ ! -f "$folder/$dll" ] && ! ls "$folder" | grep -qix "$dll"; then
            echo "MISSING: $(basename "$file") imports $dll, which is neither beside it nor a part of Windows" >&2
            missing=1
        fi
    done
done
exit $missing
