#!/usr/bin/env bash
# Runs quarn on each golden data file (a copy, in the scratch directory, named as in cases.txt)
# and compares the document and the console text byte for byte, with nothing on standard error.
# Usage: run_golden.sh QUARN GOLDEN_DIR. QUARN_WRAPPER, if set, is put before the program
# (for example "valgrind --error-exitcode=99 -q").
set -u
dir=$(cd "$2" && pwd)
source "$(dirname "$0")/../cli_lib.sh" "$1"
while IFS=$'\t' read -r name note; do
  [ -n "$name" ] || continue
  cp "$dir/$name.dat" "$name.dat"
  ${QUARN_WRAPPER:-} "$program" "$name.dat" > console.out 2> console.err
  status=$?
  if [ "$status" -ne 0 ] || ! cmp -s console.out banner.txt || [ -s console.err ]; then
    fail "$name ($note): status $status"
    echo "  console: $(od -An -c console.out | tr -s ' ' | head -c 300)"
    echo "  stderr:  $(head -c 300 console.err)"
    continue
  fi
  if ! cmp -s "$name.tex" "$dir/$name.tex"; then
    line=$(cmp "$name.tex" "$dir/$name.tex" | sed -n 's/.* line \([0-9]*\)$/\1/p')
    fail "$name ($note): first difference at line ${line:-?}"
    echo "  got:      $(sed -n "${line:-1}p" "$name.tex" | cat -A)"
    echo "  expected: $(sed -n "${line:-1}p" "$dir/$name.tex" | cat -A)"
    continue
  fi
  pass
done < "$dir/cases.txt"
[ "$passed" -gt 0 ] || fail "no golden case ran"
finish golden
