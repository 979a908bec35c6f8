#!/usr/bin/env bash
# quarn-import's peak memory on a large pasted list, as /usr/bin/time -v measures it: the list
# (MEGABYTES of "N. Some Song Title Number I & Friends 3:SS" lines) made once in a scratch
# directory, imported to a data file, the peak resident set size printed with its ratio to the
# list's size. Never fails on a size: a benchmark, not a test.
# Usage: bench/import_memory.sh QUARN_IMPORT [MEGABYTES]
set -eu
import=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
megabytes=${2:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
awk -v limit=$((megabytes * 1024 * 1024)) 'BEGIN {
  for (i = 0; n < limit; i++) { line = sprintf("%d. Some Song Title Number %d & Friends 3:%02d\n", i % 99 + 1, i, i % 60); printf "%s", line; n += length(line) }
}' > list.txt
/usr/bin/time -v "$import" -o list.DAT list.txt 2> time.log > /dev/null || true
peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' time.log)
size=$(( $(wc -c < list.txt) / 1024 ))
awk -v peak="$peak" -v size="$size" 'BEGIN { printf "list %d kB, peak RSS %d kB: %.2f times the list\n", size, peak, peak / size }'
