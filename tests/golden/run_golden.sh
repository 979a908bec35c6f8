#!/usr/bin/env bash
# Runs quarn on each golden data file (a copy, in a scratch directory, named as in cases.txt)
# and compares the document and the console text byte for byte.
# Usage: run_golden.sh QUARN GOLDEN_DIR. QUARN_WRAPPER, if set, is put before the program
# (for example "valgrind --error-exitcode=99 -q").
set -u
quarn=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
banner='Vornalet quarn [Version 1.06] (C) the quarn authors'
failed=0
count=0
while IFS=$'\t' read -r name note; do
  [ -n "$name" ] || continue
  count=$((count + 1))
  cp "$dir/$name.dat" "$scratch/$name.dat"
  console=$(cd "$scratch" && ${QUARN_WRAPPER:-} "$quarn" "$name.dat")
  status=$?
  if [ "$status" -ne 0 ] || [ "$console" != "$banner" ]; then
    echo "FAIL $name ($note): status $status, console: $console"
    failed=$((failed + 1))
    continue
  fi
  if ! cmp -s "$scratch/$name.tex" "$dir/$name.tex"; then
    line=$(cmp "$scratch/$name.tex" "$dir/$name.tex" | sed -n 's/.* line \([0-9]*\)$/\1/p')
    echo "FAIL $name ($note): first difference at line ${line:-?}"
    echo "  got:      $(sed -n "${line:-1}p" "$scratch/$name.tex" | cat -A)"
    echo "  expected: $(sed -n "${line:-1}p" "$dir/$name.tex" | cat -A)"
    failed=$((failed + 1))
  fi
done < "$dir/cases.txt"
echo "golden: $((count - failed)) passed, $failed failed"
[ "$count" -gt 0 ] && [ "$failed" -eq 0 ]
