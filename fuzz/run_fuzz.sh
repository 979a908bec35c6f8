#!/usr/bin/env bash
# Runs the fuzz target from the seed corpus (fuzz/corpus, the golden data files and the bundled
# example) with the grammar's dictionary, for SECONDS (60 unless given). Further arguments go to
# libFuzzer, e.g. -jobs=8 -workers=8. The corpus grows in a scratch directory, or in
# $QUARN_FUZZ_CORPUS when that is set, which then keeps it between runs. A crash, a sanitizer
# report, a broken check or a hang of 10 s leaves its input as crash-*, leak-* or timeout-* in
# the current directory and makes the script fail.
# Usage: fuzz/run_fuzz.sh FUZZ_BINARY [SECONDS [LIBFUZZER_OPTIONS...]]
set -euo pipefail
fuzzer=$1
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${QUARN_FUZZ_CORPUS:-}" ]; then
  corpus=$QUARN_FUZZ_CORPUS
  mkdir -p "$corpus"
else
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
fi
cp "$root"/fuzz/corpus/* "$root"/tests/golden/*.dat "$root"/examples/*.DAT "$corpus"/
"$fuzzer" -dict="$root/fuzz/quarn.dict" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 "$@" "$corpus"
