#!/usr/bin/env bash
# Line and branch coverage of src/ reached by a corpus: builds the replay program with clang's
# source-based coverage in build-cov, replays every file of the directories given (the seed
# corpus when none is), and prints llvm-cov's report for src/.
# Usage: fuzz/coverage.sh [CORPUS_DIR...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-cov
[ "$#" -gt 0 ] || set -- "$root/fuzz/corpus" "$root/tests/golden" "$root/examples/TAPE.DAT"
cmake -S "$root" -B "$build" -DQUARN_TESTS=OFF -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" > /dev/null
cmake --build "$build" --target quarn_fuzz_replay --parallel > /dev/null
rm -f "$build"/replay-*.profraw
LLVM_PROFILE_FILE="$build/replay-%p.profraw" "$build/fuzz/quarn_fuzz_replay" "$@"
llvm-profdata merge -sparse -o "$build/replay.profdata" "$build"/replay-*.profraw
llvm-cov report "$build/fuzz/quarn_fuzz_replay" -instr-profile="$build/replay.profdata" \
  -show-branch-summary "$root/src"
