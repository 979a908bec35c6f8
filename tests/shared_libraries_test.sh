#!/usr/bin/env bash
# quarn starts as lightly as cat: the only shared library it needs is the C library.
# Usage: shared_libraries_test.sh QUARN
set -euo pipefail
quarn=$1
command -v readelf >/dev/null 2>&1 || { echo "readelf is missing (Debian package: binutils)"; exit 77; }
needed=$(readelf -d "$quarn" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
if [ "$needed" != "libc.so.6 " ]; then
  echo "quarn needs these shared libraries: $needed(want only libc.so.6)"
  exit 1
fi
echo "quarn needs libc.so.6 alone"
