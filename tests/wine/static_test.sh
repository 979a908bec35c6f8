#!/usr/bin/env bash
# Every Windows program of the build runs with no DLL beside it: it may import only DLLs that
# come with Windows itself, never MinGW's runtime (libstdc++, libgcc, libwinpthread).
# Usage: static_test.sh OBJDUMP DIR
set -u
objdump=$1 dir=$2
system='^(kernel32|msvcrt|ucrtbase|user32|advapi32|shell32|ole32|ws2_32|mswsock|bcrypt|api-ms-win-.*)\.dll$'
failed=0
count=0
for program in "$dir"/*.exe; do
  count=$((count + 1))
  while read -r dll; do
    if ! printf '%s\n' "$dll" | tr '[:upper:]' '[:lower:]' | grep -Eq "$system"; then
      echo "FAIL $(basename "$program") needs $dll"
      failed=$((failed + 1))
    fi
  done < <("$objdump" -p "$program" | sed -n 's/^\tDLL Name: //p')
done
echo "static: $count programs, $failed foreign DLLs"
[ "$count" -gt 0 ] && [ "$failed" -eq 0 ]
